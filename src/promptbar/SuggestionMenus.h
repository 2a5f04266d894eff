#pragma once

#include "design/HeightFitting.h"
#include "design/PaintedButton.h"
#include "design/Shadow.h"

#include "model/VaultDocument.h"

#include <QUuid>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace zered {

class DesktopViewModel;
class FittedScroll;

// Shared frame of the "@" and "#" menus: a dark rounded menu with a header and one row per
// item, picked with the pointer, or with Up, Down and Return from the bar's field. The lists are
// recomputed from the view model's Vault items and the query whenever either changes; with nothing
// to list the menu hides itself entirely. On a short screen it shows fewer rows and scrolls, the
// row lit from the keyboard kept in view.
class SuggestionMenu : public QWidget, public ShadowCaster, public HeightFitting
{
    Q_OBJECT
public:
    static constexpr int maxItems = 5;
    static constexpr int menuWidth = 320;

    void setQuery(const QString& query);
    QString query() const { return query_; }
    QList<VaultDocument> items() const { return items_; }
    std::optional<QUuid> hoveredItem() const { return hoveredItem_; }
    // The row buttons, in list order.
    QList<PaintedButton*> rows() const { return rows_; }
    // The lit row, -1 for none: the pointer's or the keyboard's (Up and Down in the bar's
    // field), whichever moved last; both wear the same highlight.
    int currentRow() const;
    // Lights a row from the keyboard (-1: none).
    void setCurrentRow(int row);
    // The row the keyboard lit, -1 when none is lit or the pointer moved since: Return picks
    // only what the user chose with the keys.
    int keyboardRow() const { return keyboardLit_ ? currentRow() : -1; }
    bool isEmpty() const { return items_.isEmpty(); }
    QPainterPath shadowShape() const override;
    Shadow castShadow() const override;
    // The rows' scroll area, under the header.
    FittedScroll* rowsArea() const { return rowsArea_; }

    int naturalHeight() const override;
    int leastHeight() const override;
    void setHeightLimit(int height) override;

Q_SIGNALS:
    // The list went from empty to not empty or back: the owner shows or removes the menu.
    void emptinessChanged(bool empty);

protected:
    SuggestionMenu(DesktopViewModel& viewModel, const QString& query, QWidget* parent);
    void rebuild();
    void paintEvent(QPaintEvent*) override;

    virtual QList<VaultDocument> filtered() const = 0;
    virtual QString headerText() const = 0;
    virtual QColor headerColor() const = 0;
    virtual QColor borderColor() const = 0;
    virtual QColor shadowColor() const = 0;
    virtual QWidget* rowContent(const VaultDocument& document, QWidget* parent) const = 0;
    virtual void pick(const VaultDocument& document) = 0;

    DesktopViewModel& viewModel_;

private:
    QString query_;
    QList<VaultDocument> items_;
    QList<PaintedButton*> rows_;
    std::optional<QUuid> hoveredItem_;
    bool keyboardLit_ = false; // hoveredItem_ was lit by Up or Down, not by the pointer
    QVBoxLayout* layout_;
    QWidget* header_ = nullptr;
    FittedScroll* rowsArea_;
    QVBoxLayout* rowsLayout_;
};

// The "@" menu: up to five Vault documents (templates too) whose title contains the query.
class VaultSuggestionMenu : public SuggestionMenu
{
    Q_OBJECT
public:
    VaultSuggestionMenu(DesktopViewModel& viewModel, const QString& query,
                        QWidget* parent = nullptr);
    static QList<VaultDocument> filteredItems(const QList<VaultDocument>& all,
                                              const QString& query);
    // The "@" pick: removes the typed mention and attaches the document once.
    void selectDocument(const VaultDocument& document);

protected:
    QList<VaultDocument> filtered() const override;
    QString headerText() const override;
    QColor headerColor() const override;
    QColor borderColor() const override;
    QColor shadowColor() const override;
    QWidget* rowContent(const VaultDocument& document, QWidget* parent) const override;
    void pick(const VaultDocument& document) override { selectDocument(document); }
};

// The "#" menu: up to five templates, shown as one "#" word each (spaces as underscores).
class PromptSuggestionMenu : public SuggestionMenu
{
    Q_OBJECT
public:
    PromptSuggestionMenu(DesktopViewModel& viewModel, const QString& query,
                         QWidget* parent = nullptr);
    static QList<VaultDocument> filteredTemplates(const QList<VaultDocument>& all,
                                                  const QString& query);
    // "Weekly report" reads "Weekly_report".
    static QString displayTitle(const QString& title);
    void selectTemplate(const VaultDocument& document);

protected:
    QList<VaultDocument> filtered() const override;
    QString headerText() const override;
    QColor headerColor() const override;
    QColor borderColor() const override;
    QColor shadowColor() const override;
    QWidget* rowContent(const VaultDocument& document, QWidget* parent) const override;
    void pick(const VaultDocument& document) override { selectTemplate(document); }
};

} // namespace zered
