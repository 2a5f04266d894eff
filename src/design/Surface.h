#pragma once

#include <QColor>
#include <QWidget>

namespace zered {

// A widget that fills itself with one colour (the white page content, the grey panels).
class Surface : public QWidget
{
    Q_OBJECT
public:
    explicit Surface(const QColor& fill, QWidget* parent = nullptr);
    void setFill(const QColor& fill);
    // A vertical hairline along the trailing edge.
    void setTrailingLine(const QColor& color);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor fill_;
    QColor trailingLine_;
};

} // namespace zered
