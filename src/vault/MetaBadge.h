#pragma once

#include <QWidget>

namespace zered {

// A small grey fact of the detail view's header: a symbol and a value shown as given.
class MetaBadge : public QWidget
{
    Q_OBJECT
public:
    MetaBadge(const QString& icon, const QString& value, QWidget* parent = nullptr);
    QString icon() const { return icon_; }
    QString value() const { return value_; }

private:
    QString icon_;
    QString value_;
};

} // namespace zered
