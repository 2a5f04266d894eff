#pragma once

#include "design/ModalLayer.h"
#include "model/VaultFolder.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QUuid>
#include <functional>

class QLineEdit;
class QVBoxLayout;

namespace zered {

class ActivityIndicator;
class FailureNote;
class PillButton;
class VaultService;

// The small sheet that names a new top-level Vault folder, as a modal layer over its host. It
// creates the folder itself and hands the stored folder to onCreate, then asks to be closed
// (dismissRequested, as Escape, the close and cancel buttons do). A creation that fails, or
// whose outcome could not be learnt, is told under the name, which stays as typed; the note goes
// once the name is edited or sent again. English only.
class NewFolderView : public ModalLayer
{
    Q_OBJECT
public:
    static constexpr qreal width = 360;

    NewFolderView(QUuid userId, std::function<void(const VaultFolder&)> onCreate, QWidget* host,
                  VaultService* vault = nullptr, const QColor& accentColor = Qt::black);

    QString name() const;
    bool isSaving() const { return isSaving_; }
    // Nothing happens for an empty name or while a creation runs. The name is sent as typed.
    // onCreate runs once the folder is stored, also when the sheet is gone by then.
    QCoro::Task<void> createFolder();

    QLineEdit* nameField() const { return field_; }
    PillButton* createButton() const { return create_; }
    PillButton* cancelButton() const { return cancel_; }
    PillButton* closeButton() const { return close_; }
    FailureNote* failureNote() const { return note_; }

private:
    void setSaving(bool saving);
    void refreshCreateButton();
    void tellFailure(const QString& heading, const QString& reason);
    void clearFailure();
    void fitCard();

    QUuid userId_;
    std::function<void(const VaultFolder&)> onCreate_;
    VaultService& vault_;
    QColor accent_;
    bool isSaving_ = false;

    QVBoxLayout* column_;
    QLineEdit* field_;
    PillButton* create_;
    PillButton* cancel_;
    PillButton* close_;
    ActivityIndicator* spinner_;
    FailureNote* note_;
};

} // namespace zered
