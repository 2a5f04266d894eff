#pragma once

#include "model/VaultDocument.h"
#include "vault/VaultDocumentDetailView.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace zered {

// A change the user made in a document's panel and its host sends to the backend: what the
// document becomes once it is stored, and what the panel keeps typed when it is not.
struct PanelChange
{
    using Change = VaultDocumentDetailView::Change;

    Change kind = Change::Title;
    QString title;
    QString content;
    std::optional<QUuid> folderId;
    QStringList tags;

    static PanelChange renamed(const QString& title);
    static PanelChange saved(const QString& title, const QString& content);
    static PanelChange moved(std::optional<QUuid> folderId);
    static PanelChange tagged(const QStringList& tags);
    // A form's answers: the host stores each set as it changes, and keeps none of them here.
    static PanelChange answered();

    void applyTo(VaultDocument& document) const;
    // What the user typed for it, back where they typed it.
    void applyTo(VaultDocumentDetailView::Draft& draft) const;
};

// What the user typed in a document's panel and has not stored, kept per document while no
// panel shows it (the user went to another page, the panel showed another document, or a
// refusal came after it closed), and the document left open with one when the tab's visit
// ended. Each tab that opens documents in the panel keeps its own.
class DocumentDrafts
{
public:
    using Draft = VaultDocumentDetailView::Draft;
    // An action's failure text; none once stored.
    using Outcome = std::optional<QString>;

    // The panel's draft, kept for its document when it holds one: before the panel goes or
    // shows another document.
    void keep(const VaultDocumentDetailView& panel);
    // The user closed the panel (its close button, Escape, a click beside it): an edit in it is
    // kept, with the note of why it was not stored; a note alone has been read, and goes.
    void dismiss(const VaultDocumentDetailView& panel);
    // The panel shows a document anew: the draft kept for it goes back in.
    void restore(VaultDocumentDetailView& panel);
    // The tab's visit ends with `panel` open (or none): an edit in it comes back, its document
    // open again, at the next visit.
    void leave(const VaultDocumentDetailView* panel);
    // The document to open as the next visit starts, once.
    std::optional<VaultDocument> takeReopen();
    void clear();

    // An edit not stored: the document as it was when the edit was kept, and what was typed.
    struct UnsavedEdit
    {
        VaultDocument document;
        Draft draft;
    };
    // The drafts kept with an edit in them (a note alone holds none).
    QList<UnsavedEdit> edits() const;
    // The titles of the documents the edits are of.
    static QStringList titlesOf(const QList<UnsavedEdit>& edits);
    // The changes that store what `draft` holds of `document`: its title and text together, then
    // its tags (with a tag still in the field). None when it holds no edit.
    static QList<PanelChange> changesFor(const VaultDocument& document, const Draft& draft);
    // The document's edit is stored: nothing is kept of it any more.
    void forget(const QUuid& id);

    // Stores each edit through `store` (the host's own way of storing a change of its panel, which
    // settles it as for a change the panel reported), a document's changes one after the other,
    // the first refused one ending that document's; `stored` runs for each document whose edit
    // is all stored. Why the first refused change was not stored, or nothing once all were.
    using Store = std::function<QCoro::Task<Outcome>(VaultDocument, PanelChange)>;
    // For a host that went: nothing of it is left to store.
    static QCoro::Task<Outcome> nothingToStore();
    static QCoro::Task<Outcome> storeEdits(QList<UnsavedEdit> edits, Store store,
                                           std::function<void(const QUuid&)> stored);

    // What the answer to `change` of `document` does. Stored: `stored` runs (the open document
    // takes it). Refused: the panel showing the document says so and keeps what was typed;
    // without one, the document's kept draft (made from `newest`, the tab's copy of it) takes
    // what was typed and the failure, for the document's next panel.
    void settle(const Outcome& failure, VaultDocumentDetailView* panel, const VaultDocument& newest,
                const PanelChange& change, const std::function<void()>& stored);

private:
    struct Kept
    {
        Draft draft;
        // The document the draft was typed for, as it was then.
        VaultDocument document;
    };
    QHash<QUuid, Kept> drafts_;
    std::optional<VaultDocument> reopen_;
};

} // namespace zered
