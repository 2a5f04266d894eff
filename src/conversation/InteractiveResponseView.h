#pragma once

#include "model/InteractiveElement.h"
#include "model/InteractiveResponse.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace zered {

class FormElementView;
class VaultAnswerWriter;

// A question form: one card per element, the answers in one InteractiveResponse, and a footer
// with "Submit" or, once the form is locked, "Responses sent". Whom it serves follows from what
// it is given: a callback owner hears of every change and every Submit; with a Vault document id
// every change is saved to that document (and there is no footer); with a chat message id and a
// chat submit, Submit sends the answers as the next chat message and locks the form.
class InteractiveResponseView : public QWidget
{
    Q_OBJECT
public:
    using ResponsesCallback = std::function<void(const InteractiveResponse&)>;
    // Sends a chat message's answers; true when something was sent. A form whose answers give
    // no text sends nothing, and then stays open.
    using ChatSubmit =
        std::function<bool(const QUuid& messageId, const InteractiveResponse& responses,
                           const QList<InteractiveElement>& elements)>;

    InteractiveResponseView(const QList<InteractiveElement>& elements,
                            std::optional<QUuid> messageId, std::optional<QUuid> vaultId,
                            bool isSubmitted, ChatSubmit submitToChat,
                            std::optional<InteractiveResponse> initialResponses,
                            ResponsesCallback onResponsesUpdate, QWidget* parent = nullptr);

    const InteractiveResponse& responses() const { return responses_; }
    bool isLocked() const { return isSubmitted_ || localIsSubmitted_; }
    // The owner's flag that the form was answered before.
    void setSubmitted(bool isSubmitted);
    // The Submit button's action.
    void submitResponses();
    // Where Vault saves go; the process-wide writer unless set.
    void setVaultWriter(VaultAnswerWriter& writer) { writer_ = &writer; }

    QList<FormElementView*> elementViews() const { return views_; }
    QAbstractButton* submitButton() const { return submitButton_; }
    QWidget* sentNote() const { return sentNote_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    FormElementView* elementView(const InteractiveElement& element);
    template <class V>
    void writeAnswer(std::optional<QMap<QString, V>> InteractiveResponse::*map, const QString& id,
                     std::optional<V> value);
    void setResponses(const InteractiveResponse& responses);
    void responsesDidChange(const InteractiveResponse& responses);
    void applyLock();

    QList<InteractiveElement> elements_;
    std::optional<QUuid> messageId_;
    std::optional<QUuid> vaultId_;
    bool isSubmitted_;
    ChatSubmit submitToChat_;
    ResponsesCallback onResponsesUpdate_;
    InteractiveResponse responses_;
    bool localIsSubmitted_ = false;
    VaultAnswerWriter* writer_ = nullptr;

    QList<FormElementView*> views_;
    QAbstractButton* submitButton_ = nullptr;
    QWidget* sentNote_ = nullptr;
};

} // namespace zered
