#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QMimeData;

namespace zered {

class PillButton;
class ShadowHost;
class Tween;

// The dashed area of the add-to-Vault sheet that takes a dropped file, with a Browse button.
// It reacts only to drags that carry local file URLs; a drop hands the files' URLs over in the
// order they were dragged (possibly none). It checks neither how many nor what kind of files
// they are: the sheet's file rule does.
class ZeredDropZone : public QWidget
{
    Q_OBJECT
public:
    using DropAction = std::function<void(const QList<QUrl>&)>;
    ZeredDropZone(DropAction onDrop, std::function<void()> onManualSelect,
                  QWidget* parent = nullptr);

    bool isDragging() const { return isDragging_; }
    QString emoji() const;
    QString headline() const;
    qreal emojiScale() const;
    PillButton* browseButton() const { return browse_; }

    // Local file URLs of a drag, in order.
    static QList<QUrl> fileUrls(const QMimeData* data);

Q_SIGNALS:
    void draggingChanged(bool dragging);

protected:
    void paintEvent(QPaintEvent*) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setDragging(bool dragging);

    DropAction onDrop_;
    std::function<void()> onManualSelect_;
    bool isDragging_ = false;
    QWidget* emojiPlace_;
    QLabel* headline_;
    PillButton* browse_;
    Tween* scale_;
    ShadowHost* shadows_;
};

} // namespace zered
