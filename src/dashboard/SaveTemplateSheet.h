#pragma once

#include "design/ModalLayer.h"

#include <functional>

class QLineEdit;

namespace zered {

class PillButton;
class ZeredStrings;

// Asks for the name of a template made from a history entry. The name is the presenter's: every
// keystroke goes to `titleChanged`. Save calls `onSave` then `dismiss`; Cancel and Escape only
// `dismiss`; Return does nothing. Nothing is checked or trimmed.
class SaveTemplateSheet : public ModalLayer
{
    Q_OBJECT
public:
    SaveTemplateSheet(const QString& title, std::function<void(const QString&)> titleChanged,
                      std::function<void()> onSave, std::function<void()> dismiss,
                      ZeredStrings& strings, QWidget* host);

    QLineEdit* nameField() const { return field_; }
    PillButton* saveButton() const { return save_; }
    PillButton* cancelButton() const { return cancel_; }

protected:
    // A click beside the sheet does not close it.
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLineEdit* field_;
    PillButton* save_;
    PillButton* cancel_;
};

} // namespace zered
