#pragma once

#include <QScrollArea>

class QHBoxLayout;

namespace zered {

class DesktopViewModel;

// One chip per document or template attached to the next prompt, then one for the attached
// image, each with a small remove button. A direct picture of the view model's two properties;
// many chips scroll sideways instead of widening the bar.
class SelectedTagsRow : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int maxWidth = 600;

    explicit SelectedTagsRow(DesktopViewModel& viewModel, QWidget* parent = nullptr);
    // Whether the bar shows the row at all.
    static bool hasContent(const DesktopViewModel& viewModel);
    QSize sizeHint() const override;
    // The chips, left to right (documents in pick order, then the image).
    QList<QWidget*> chips() const;

private:
    void rebuild();
    void retranslate();
    QWidget* documentChip(int index);
    QWidget* imageChip();

    DesktopViewModel& viewModel_;
    QWidget* strip_;
    QHBoxLayout* layout_;
};

} // namespace zered
