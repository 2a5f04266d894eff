#pragma once

#include "design/ModalLayer.h"
#include "model/VaultDocument.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QUuid>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace zered {

class ActivityIndicator;
class ChatViewModel;
class FlowLayout;
class PillButton;
class RoundedBox;
class SpringReveal;
class VaultService;

// The new-template sheet, a layer over the main window with its own backdrop: title, tags,
// prompt text and usage note make one template document that is handed to the owner. The
// owner stores it and closes the sheet; until then the sheet stays saving (a second Save would
// store a second document). When the owner reports a failure the sheet leaves its saving state
// with everything typed and says why on its footer. English only.
class AddTemplateView : public ModalLayer
{
    Q_OBJECT
public:
    using SaveAction = std::function<void(const VaultDocument&)>;

    AddTemplateView(QUuid userId, SaveAction onSave, std::function<void()> onDismiss,
                    QWidget* host);

    void commitTagInput();
    void saveTemplate();
    // The owner could not store the document, or (`unconfirmed`) could not learn whether it did.
    void saveFailed(const QString& description, bool unconfirmed = false);
    // Fills the fields with what a template not stored held (its title, tags, prompt text and
    // usage note), to save again.
    void fill(const VaultDocument& document);

    // What the sheet holds.
    QString title() const;
    QString content() const;
    QString note() const;
    QString tagInput() const;
    const QStringList& tags() const { return tags_; }
    bool isSaving() const { return isSaving_; }
    bool isReady() const;
    QString errorText() const;

    // Its parts.
    QLineEdit* titleField() const { return titleField_; }
    QLineEdit* tagField() const { return tagField_; }
    QPlainTextEdit* contentEditor() const { return contentEditor_; }
    QLineEdit* noteField() const { return noteField_; }
    QAbstractButton* saveButton() const { return save_; }
    PillButton* cancelButton() const { return cancel_; }
    PillButton* closeButton() const { return close_; }
    QList<QWidget*> tagChips() const;
    QLabel* errorLabel() const { return error_; }

private:
    QWidget* section(const QString& caption, QWidget* body);
    void removeTag(const QString& tag);
    void rebuildChips();
    void refreshFields();
    void refreshSaveButton();
    void requestDismiss();

    QUuid userId_;
    SaveAction onSave_;
    std::function<void()> onDismiss_;
    QStringList tags_;
    // The id the template is saved under, kept from one Save to the next (and from the template
    // a sheet is filled with): a save whose outcome was not known is then read back by it, not
    // stored a second time.
    QUuid documentId_ = QUuid::createUuid();
    bool isSaving_ = false;

    RoundedBox* titleBox_;
    QLineEdit* titleField_;
    RoundedBox* tagBox_;
    QLineEdit* tagField_;
    QWidget* chips_;
    FlowLayout* chipFlow_;
    SpringReveal* chipsReveal_;
    QPlainTextEdit* contentEditor_;
    QLabel* contentPlaceholder_;
    QLineEdit* noteField_;
    QLabel* error_;
    PillButton* cancel_;
    PillButton* close_;
    QAbstractButton* save_;
};

// What the sheet's owner does with its document: stores it through `vault` and reloads the
// documents the Templates tab lists. Each outcome goes to `sheet`, the sheet that asked, and only
// while it is still up: once the row is in it closes (ChatViewModel::isShowingAddVaultItem); a
// failed insert keeps it, and it says why. A sheet cancelled meanwhile hears nothing, and neither
// does one opened after it: the document is stored all the same, and when it is not, the
// Templates tab tells it and the next sheet opens with what was typed (TemplatesViewMemory).
QCoro::Task<void> storeNewTemplate(VaultDocument document, VaultService& vault,
                                   ChatViewModel& chatViewModel, QPointer<AddTemplateView> sheet);

} // namespace zered
