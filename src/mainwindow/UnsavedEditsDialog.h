#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

namespace zered {

class UnsavedEdits;

// Asks, before the application quits or the user signs out, what becomes of the edits not
// stored yet, as desktop editors do: Save (stores every one of them, then goes on), Discard, or
// Cancel. The keyboard starts on Save; Escape cancels. A save that is refused keeps the dialog
// up with why, for another answer.
class UnsavedEditsDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Leaving { Quit, SignOut };
    enum Answer { Save, Discard, Cancel };
    Q_ENUM(Answer)

    UnsavedEditsDialog(Leaving leaving, const QStringList& titles, bool french,
                       QWidget* parent = nullptr);

    // While the edits are being stored: the buttons wait, the dialog says so.
    void setSaving(bool saving);
    // The edits could not all be stored: why, and nothing has quit or signed out.
    void showFailure(const QString& why);
    QString failureText() const;

    QPushButton* saveButton() const { return save_; }
    QPushButton* discardButton() const { return discard_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Asks about the edits `edits` holds, over `over`: true when the caller may go on (there are
    // none, they were all stored, or the user discarded them); false on Cancel, Escape, or when
    // the dialog went without an answer. While one is asked, another ask answers false at once
    // and brings the first forward.
    static QCoro::Task<bool> confirmLeaving(QWidget* over, Leaving leaving, UnsavedEdits& edits,
                                            bool french);
    // The dialog being asked now, if any.
    static UnsavedEditsDialog* current();

Q_SIGNALS:
    void answered(int answer);

protected:
    void reject() override;

private:
    // Active, with the keyboard on Save.
    void takeKeyboard();
    // Answered: the dialog goes.
    void finish();

    bool french_;
    Leaving leaving_;
    QLabel* message_;
    QLabel* failure_;
    QPushButton* save_;
    QPushButton* discard_;
    QPushButton* cancel_;
};

} // namespace zered
