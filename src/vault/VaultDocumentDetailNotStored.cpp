#include "vault/VaultDocumentDetailView.h"

#include "backend/VaultService.h"
#include "design/ZeredStrings.h"
#include "vault/FailureNote.h"

#include <QVBoxLayout>

namespace zered {

void VaultDocumentDetailView::showNotStored(Change change, const QString& failure,
                                            std::optional<QUuid> folder)
{
    switch (change) {
    case Change::Title:
        // The typed title stands where the title is, ready to be sent again.
        isEditingTitle_ = isEditingTitle_ || editedTitle_ != document_.title;
        refreshHeader();
        break;
    case Change::Content:
    case Change::Answers:
        // The text and the answers the user gave stay as they are, to send again.
        break;
    case Change::Folder:
        if (currentFolderId_ == folder) {
            currentFolderId_ = document_.folderId;
            refreshFolderRow();
        }
        break;
    case Change::Tags:
        // The editor with its Save button, for the list the user made.
        if (draftTags_ != document_.tags && !isEditingTags_) {
            isEditingTags_ = true;
            refreshTags();
        }
        break;
    }
    setNotStored(failure);
}

QString VaultDocumentDetailView::notStoredText() const
{
    return notStored_;
}

void VaultDocumentDetailView::setNotStored(const QString& text)
{
    notStored_ = text;
    // Whatever the user does next with the document tells its own outcome.
    keptEdit_ = false;
    refreshNote();
}

void VaultDocumentDetailView::refreshNote()
{
    // A change whose answer was lost and whose row could not be read either may be stored: it
    // is kept here all the same, to send again. A note that goes keeps its words: none is told
    // as it leaves.
    const bool french = strings_.isFrench();
    if (!notStored_.isEmpty()) {
        const QString heading = VaultService::isUnconfirmed(notStored_)
                                    ? (french ? QStringLiteral("Modification non confirmée")
                                              : QStringLiteral("Your change was not confirmed"))
                                    : (french ? QStringLiteral("Modification non enregistrée")
                                              : QStringLiteral("Your change was not saved"));
        notStoredBox_->setTexts(heading, notStored_);
    } else if (keptEdit_) {
        notStoredBox_->setTexts(
            french ? QStringLiteral("Pas encore enregistré") : QStringLiteral("Not saved yet"),
            french ? QStringLiteral("Tes modifications de tout à l’heure sont là ; Enregistrer "
                                    "les garde.")
                   : QStringLiteral("Your edits from earlier are kept here; Save stores them."));
    }
    notStoredNote_->setVisible(!notStored_.isEmpty() || keptEdit_);
}

QWidget* VaultDocumentDetailView::buildNotStoredNote()
{
    // Under the header, where it stays in sight however far the content is scrolled.
    auto* slot = new QWidget(card());
    auto* margins = new QVBoxLayout(slot);
    margins->setContentsMargins(24, 0, 24, 14);
    notStoredBox_ = new FailureNote(slot);
    margins->addWidget(notStoredBox_);
    notStoredNote_ = slot;
    slot->hide();
    return slot;
}

} // namespace zered
