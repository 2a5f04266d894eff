#include "vault/MetaBadge.h"

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Labels.h"

#include <QHBoxLayout>

namespace zered {

MetaBadge::MetaBadge(const QString& icon, const QString& value, QWidget* parent)
    : QWidget(parent)
    , icon_(icon)
    , value_(value)
{
    setAccessibleName(value);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(Labels::symbol(icon, Color::systemGray(), 11, Symbols::Weight::regular, this), 0,
                   Qt::AlignVCenter);
    row->addWidget(Labels::text(value, Fonts::system(12, QFont::Medium), Color::systemGray(), this),
                   0, Qt::AlignVCenter);
}

} // namespace zered
