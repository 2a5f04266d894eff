#include "promptbar/DesktopViewModel.h"

#include "model/Error.h"
#include "model/JsonDecoder.h"
#include "model/Uuids.h"
#include "platform/ImagePicker.h"
#include "platform/Log.h"
#include "platform/ScreenGrabber.h"
#include "platform/Settings.h"
#include "platform/Workers.h"
#include "promptbar/PromptReplyHandler.h"
#include "promptbar/PromptRequestRunner.h"

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <functional>
#include <utility>

namespace zered {

DesktopViewModel::DesktopViewModel(QObject* parent)
    : DesktopViewModel(DesktopViewModelServices::live(), parent)
{}

DesktopViewModel::DesktopViewModel(DesktopViewModelServices services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
{
    start();
}

DesktopViewModel::~DesktopViewModel() = default;

void DesktopViewModel::start()
{
    if (services_.user) {
        connect(services_.user, &BarUserSource::userChanged, this,
                &DesktopViewModel::signedInUserMayHaveChanged);
    }
    // Like a task started by the initializer: the look-up runs once the model exists.
    QTimer::singleShot(0, this, [this] { loadUserId(); });
}

// Every write notifies; equal values are filtered only where the type compares cheaply.

void DesktopViewModel::setInputText(const QString& text)
{
    if (inputText_ == text)
        return;
    // Typing moves on from the request that failed: its line goes.
    setPromptFailure(std::nullopt);
    inputText_ = text;
    Q_EMIT inputTextChanged();
}

void DesktopViewModel::setIsThinking(bool thinking)
{
    if (isThinking_ == thinking)
        return;
    isThinking_ = thinking;
    Q_EMIT isThinkingChanged();
}

void DesktopViewModel::setThinkingPhase(std::optional<ThinkingPhase> phase)
{
    thinkingPhase_ = phase;
    Q_EMIT thinkingPhaseChanged();
}

void DesktopViewModel::setLastAIMessage(const QString& message)
{
    if (lastAIMessage_ == message)
        return;
    lastAIMessage_ = message;
    Q_EMIT lastAIMessageChanged();
}

void DesktopViewModel::setLastBuiltPrompt(const QString& prompt)
{
    if (lastBuiltPrompt_ == prompt)
        return;
    lastBuiltPrompt_ = prompt;
    Q_EMIT lastBuiltPromptChanged();
}

void DesktopViewModel::setPromptSummary(std::optional<PromptSummary> summary)
{
    if (promptSummary_ == summary)
        return;
    promptSummary_ = std::move(summary);
    Q_EMIT promptSummaryChanged();
}

void DesktopViewModel::setLastPromptRequestTime(std::optional<QDateTime> time)
{
    lastPromptRequestTime_ = std::move(time);
    Q_EMIT lastPromptRequestTimeChanged();
}

void DesktopViewModel::setInteractiveElements(const QList<InteractiveElement>& elements)
{
    if (interactiveElements_ == elements)
        return;
    interactiveElements_ = elements;
    Q_EMIT interactiveElementsChanged();
}

void DesktopViewModel::setCurrentMessageId(std::optional<QUuid> id)
{
    currentMessageId_ = id;
    Q_EMIT currentMessageIdChanged();
}

void DesktopViewModel::setSelectedDocuments(const QList<VaultDocument>& documents)
{
    selectedDocuments_ = documents;
    Q_EMIT selectedDocumentsChanged();
}

void DesktopViewModel::setAllVaultItems(const QList<VaultDocument>& items)
{
    allVaultItems_ = items;
    Q_EMIT allVaultItemsChanged();
}

void DesktopViewModel::setIsFetchingVaultItems(bool fetching)
{
    if (isFetchingVaultItems_ == fetching)
        return;
    isFetchingVaultItems_ = fetching;
    Q_EMIT isFetchingVaultItemsChanged();
}

void DesktopViewModel::setAttachedImage(std::optional<AttachedImage> image)
{
    attachedImage_ = std::move(image);
    Q_EMIT attachedImageChanged();
}

void DesktopViewModel::setUserId(std::optional<QUuid> id)
{
    userId_ = id;
    Q_EMIT userIdChanged();
}

void DesktopViewModel::setPromptFailure(std::optional<PromptFailure> failure)
{
    if (promptFailure_ == failure)
        return;
    promptFailure_ = std::move(failure);
    Q_EMIT promptFailureChanged();
}

// Session ------------------------------------------------------------------------------------

void DesktopViewModel::startNewSession()
{
    ++sessionGeneration_;
    ++attachmentGeneration_;
    conversationId_ = QUuid::createUuid();
    Q_EMIT conversationIdChanged();
    setInputText(QString());
    setIsThinking(false);
    setThinkingPhase(std::nullopt);
    setInteractiveElements({});
    setSelectedDocuments({});
    setAttachedImage(std::nullopt);
    setLastAIMessage(QString());
    setCurrentMessageId(std::nullopt);
    setPromptSummary(std::nullopt);
    sessionOriginalIntent.reset();
    setPromptFailure(std::nullopt);
}

// Request ------------------------------------------------------------------------------------

QString DesktopViewModel::language() const
{
    if (!services_.settings)
        return QStringLiteral("en");
    return services_.settings->stringValue(QLatin1String(SettingsKey::language),
                                           QStringLiteral("en"));
}

QJsonObject DesktopViewModel::vaultDocumentPayload(const VaultDocument& document)
{
    QJsonObject item{{QStringLiteral("id"), Uuids::lower(document.id)},
                     {QStringLiteral("title"), document.title}};
    if (document.contentText)
        item.insert(QStringLiteral("content"), document.contentText->toString());
    if (document.fileUrl)
        item.insert(QStringLiteral("fileUrl"), *document.fileUrl);
    if (document.mimeType)
        item.insert(QStringLiteral("mimeType"), *document.mimeType);
    return item;
}

PromptRequestFields DesktopViewModel::requestFields(const QString& message) const
{
    PromptRequestFields fields;
    fields.message = message;
    fields.userId = userId_ ? Uuids::lower(*userId_) : QStringLiteral("anonymous");
    fields.conversationId = Uuids::lower(conversationId_);
    fields.language = language();
    for (const VaultDocument& document : selectedDocuments_) {
        if (document.isTemplate()) {
            fields.templates.append(
                QJsonObject{{QStringLiteral("title"), document.title},
                            {QStringLiteral("content"),
                             document.contentText ? document.contentText->toString() : QString()}});
        } else {
            fields.documents.append(vaultDocumentPayload(document));
            fields.documentIds.append(Uuids::lower(document.id));
        }
    }
    fields.onboardingMode = isOnboardingMode;
    return fields;
}

void DesktopViewModel::sendPrompt(const std::optional<QString>& text)
{
    const QString message = text ? *text : inputText_.trimmed();
    // The text is the user's own: a failure puts exactly it back. Whatever came before (a prompt
    // that was not recorded, a reply that asked questions), a text typed anew is a new intent, so
    // no prompt is recorded under an intent it does not answer.
    sendMessage(message, message, true);
}

void DesktopViewModel::sendMessage(const QString& message, const std::optional<QString>& ownIntent,
                                   bool startsIntent)
{
    if (message.isEmpty())
        return;

    lastSubmittedText = message;
    if (startsIntent || !sessionOriginalIntent)
        sessionOriginalIntent = message;

    setInputText(QString());
    setPromptFailure(std::nullopt);
    setIsThinking(true);
    setInteractiveElements({});
    setPromptSummary(std::nullopt);
    setCurrentMessageId(QUuid::createUuid());

    std::optional<PromptImagePart> image;
    if (attachedImage_)
        image = PromptImagePart{attachedImage_->name, attachedImage_->jpegData};
    const PreparedPromptRequest request =
        PromptRequest::build(services_.webhookUrl, requestFields(message), image);

    // The documents, templates and image go with exactly this request.
    SentInput sent{ownIntent.value_or(QString()), selectedDocuments_, attachedImage_};
    setSelectedDocuments({});
    setAttachedImage(std::nullopt);
    performRequest(request, std::move(sent), sessionOriginalIntent);
}

void DesktopViewModel::submitInteractiveResponses(const InteractiveResponse& response)
{
    const QString text = response.formattedText(interactiveElements_);
    if (text.isEmpty())
        return;
    setInteractiveElements({});
    // The answers' "- Label: value" lines are not what the user would type again: a failure
    // gives back the intent the session started with.
    sendMessage(text, sessionOriginalIntent, false);
}

void DesktopViewModel::skipClarification()
{
    setInteractiveElements({});
    setLastAIMessage(QString());
    setPromptFailure(std::nullopt);
    setIsThinking(true);
    const QString user = userId_ ? Uuids::lower(*userId_) : QStringLiteral("anonymous");
    performRequest(
        PromptRequest::buildSkip(services_.webhookUrl, user, Uuids::lower(conversationId_)),
        SentInput{sessionOriginalIntent.value_or(QString()), {}, std::nullopt},
        sessionOriginalIntent);
}

std::optional<DesktopViewModel::Unusable>
DesktopViewModel::unusableReply(const QByteArray& body, const QByteArray& contentType,
                                const PromptReply& reply)
{
    using Cause = PromptFailure::Cause;
    const auto unusable = [](QString reason, Cause cause, QString said = {}) {
        return Unusable{std::move(reason), PromptFailure{cause, std::move(said), 0}};
    };
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = QString(decoder.decode(body)).trimmed();
    if (decoder.hasError())
        return unusable(QStringLiteral("the answer is not valid UTF-8 text"), Cause::NotAPrompt);
    if (text.isEmpty())
        return unusable(QStringLiteral("the answer is empty"), Cause::Empty);
    // A proxy's or a login portal's page is not a prompt, and must never be pasted as one.
    const bool htmlType = contentType.trimmed().toLower().startsWith("text/html");
    if (text.startsWith(QLatin1String("<!doctype html"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("<html"), Qt::CaseInsensitive) ||
        (htmlType && text.startsWith(QLatin1Char('<'))))
        return unusable(QStringLiteral("the answer is an HTML page, not a prompt"),
                        Cause::NotAPrompt);
    switch (reply.kind) {
    case PromptReply::Kind::Questions:
    case PromptReply::Kind::Summary:
    case PromptReply::Kind::JsonText:
    case PromptReply::Kind::PlainText:
        return std::nullopt;
    case PromptReply::Kind::Failure:
        return unusable(reply.text.isEmpty()
                            ? QStringLiteral("the workflow reported a failure")
                            : QStringLiteral("the workflow reported a failure: ") + reply.text,
                        Cause::Reported, reply.text);
    case PromptReply::Kind::Nothing: // a JSON string holding nothing but white space
        return unusable(QStringLiteral("the answer is empty"), Cause::Empty);
    case PromptReply::Kind::NoPrompt:
        break;
    }
    return unusable(QStringLiteral("the workflow's answer holds no prompt"), Cause::NoPrompt);
}

DesktopViewModel::Unusable DesktopViewModel::failedRequest(const PromptRunOutcome& outcome)
{
    using Cause = PromptFailure::Cause;
    Unusable failed{
        outcome.reason.isEmpty() ? QStringLiteral("the request failed") : outcome.reason, {}};
    if (outcome.kind == PromptRunOutcome::Kind::HttpFailure) {
        failed.failure.cause = Cause::HttpError;
        failed.failure.httpStatus = outcome.httpStatus;
        // The workflow's own words, when its error answer is one of its JSON objects; a page
        // of a proxy or a server says nothing to the user.
        if (const std::optional<QJsonObject> said = json::parseObject(outcome.body))
            failed.failure.said = PromptReplyHandler::failureWords(*said);
        return failed;
    }
    switch (outcome.transport) {
    case PromptTransportResult::Outcome::TimedOut:
        failed.failure.cause = Cause::TimedOut;
        break;
    case PromptTransportResult::Outcome::ConnectionLost:
        failed.failure.cause = Cause::ConnectionLost;
        break;
    case PromptTransportResult::Outcome::TooLarge:
        failed.failure.cause = Cause::TooLarge;
        break;
    case PromptTransportResult::Outcome::Response:
    case PromptTransportResult::Outcome::Failed:
        failed.failure.cause = Cause::Unreachable;
        break;
    }
    return failed;
}

QString DesktopViewModel::supersededReason(quint64 serial, quint64 session) const
{
    // One prompt at a time on screen, on the clipboard and in the history: once the user has
    // sent again, an earlier reply would replace (and paste over) the one they now wait for.
    if (serial != requestSerial_)
        return QStringLiteral("a newer request was sent");
    // The guided page starts over from its first hint: a prompt for what was asked before would
    // be pasted while the page no longer waits for one.
    if (isOnboardingMode && session != sessionGeneration_)
        return QStringLiteral("the guided prompt was started over");
    return {};
}

QCoro::Task<void> DesktopViewModel::performRequest(PreparedPromptRequest request, SentInput sent,
                                                   std::optional<QString> intent)
{
    const quint64 serial = ++requestSerial_;
    if (!services_.transport) {
        setIsThinking(false);
        co_return;
    }
    QPointer<DesktopViewModel> self(this);
    const quint64 session = sessionGeneration_;
    const quint64 user = userGeneration_;
    const std::optional<std::optional<QUuid>> sentFor = requestUser();
    // A reset does not cancel the request: its reply, or its retry, is still wanted until a
    // newer request is sent. A change of the signed-in user makes it someone else's, even in
    // the moment before the bar hears of the change.
    // Named, not temporaries in the co_await expression: GCC 12 destroys such temporaries twice.
    std::function<bool()> sameUser = [self, user, sentFor] {
        return self && self->userGeneration_ == user &&
               (!sentFor || self->services_.user->signedInUserNow() == *sentFor);
    };
    std::function<bool()> wanted = [self, sameUser, serial, session] {
        return sameUser() && self->supersededReason(serial, session).isEmpty();
    };
    std::function<void(int)> onAttempt = [self, wanted](int) {
        if (wanted())
            self->setLastPromptRequestTime(QDateTime::currentDateTime());
    };
    PromptTransport& transport = *services_.transport;
    const std::chrono::milliseconds retryDelay = services_.retryDelay;
    const PromptRunOutcome outcome = co_await PromptRequestRunner::run(
        transport, std::move(request), retryDelay, std::move(onAttempt), wanted);
    if (!self)
        co_return;
    const bool latest = serial == requestSerial_;
    if (!sameUser()) {
        zlog(QStringLiteral("[DesktopVM] Reply dropped: the signed-in user changed."));
        if (latest)
            setIsThinking(false);
        co_return;
    }
    const QString superseded = supersededReason(serial, session);

    std::optional<Unusable> failure;
    switch (outcome.kind) {
    case PromptRunOutcome::Kind::Reply: {
        const PromptReply reply = PromptReplyHandler::interpret(outcome.body);
        failure = unusableReply(outcome.body, outcome.contentType, reply);
        if (!failure) {
            if (!superseded.isEmpty()) {
                zlog(QStringLiteral("[DesktopVM] Reply dropped: ") + superseded + QLatin1Char('.'));
                co_return;
            }
            applyReply(reply, intent, session == sessionGeneration_);
            co_return;
        }
        break;
    }
    case PromptRunOutcome::Kind::Abandoned:
        // Its retry was no longer wanted: nothing failed.
        zlog(QStringLiteral("[DesktopVM] Retry dropped: ") + superseded + QLatin1Char('.'));
        if (latest)
            setIsThinking(false);
        co_return;
    case PromptRunOutcome::Kind::HttpFailure:
    case PromptRunOutcome::Kind::TransportFailure:
        failure = failedRequest(outcome);
        break;
    }
    zlog(QStringLiteral("[DesktopVM] Prompt request failed: ") + failure->reason);
    // An older request's failure leaves the thinking row to the newest one.
    if (!latest)
        co_return;
    setIsThinking(false);
    // After a reset the bar belongs to the new session. A failed attempt is no start of what
    // follows: the next prompt is recorded with the intent sent for it, not with this one.
    if (session == sessionGeneration_) {
        sessionOriginalIntent.reset();
        restoreAfterFailure(sent);
        // Told after the text is back: putting it back is no typing that moves on from it.
        setPromptFailure(failure->failure);
    }
}

void DesktopViewModel::restoreAfterFailure(const SentInput& sent)
{
    // Whatever the user started meanwhile wins over the failed intent.
    if (!inputText_.trimmed().isEmpty() || !selectedDocuments_.isEmpty() || attachedImage_)
        return;
    if (!sent.text.isEmpty())
        setInputText(sent.text);
    if (!sent.documents.isEmpty())
        setSelectedDocuments(sent.documents);
    if (sent.image)
        setAttachedImage(sent.image);
}

// Reply --------------------------------------------------------------------------------------

void DesktopViewModel::handlePromptReply(const QByteArray& body)
{
    applyReply(PromptReplyHandler::interpret(body), sessionOriginalIntent, true);
}

void DesktopViewModel::applyReply(const PromptReply& reply, const std::optional<QString>& intent,
                                  bool ownSession)
{
    setIsThinking(false);

    const auto deliver = [this](const QString& prompt) {
        if (services_.paster)
            services_.paster->copyAndPasteFromPanel(prompt);
    };
    // A prompt is recorded with the intent its request was sent for, never with the intent of a
    // session started since; only its own session's intent is then used up.
    const auto record = [this, ownSession](const QString& recordedIntent, const QString& prompt,
                                           const QList<DocumentReference>& documents) {
        if (services_.history)
            services_.history->add(recordedIntent, prompt, std::nullopt, documents);
        if (ownSession)
            sessionOriginalIntent.reset();
    };

    switch (reply.kind) {
    case PromptReply::Kind::Nothing:
    case PromptReply::Kind::Failure: // a request that reports it failed: nothing to show
    case PromptReply::Kind::NoPrompt:
        break;
    case PromptReply::Kind::Questions:
        // Questions belong to their own conversation: answered on the bar after a reset, their
        // answers would go out under the new one and make a prompt of the answer lines alone.
        if (!ownSession) {
            zlog(QStringLiteral("[DesktopVM] Reply dropped: its questions belong to a "
                                "conversation that was started over."));
            break;
        }
        setLastAIMessage(reply.message);
        setInteractiveElements(reply.elements);
        break;
    case PromptReply::Kind::Summary: {
        const PromptSummary& summary = reply.summary;
        setPromptSummary(summary);
        setLastBuiltPrompt(summary.prompt);
        setLastAIMessage(summary.response);
        deliver(summary.prompt);
        record(intent.value_or(summary.prompt), summary.prompt, summary.documentsUsed);
        break;
    }
    case PromptReply::Kind::JsonText:
        setLastBuiltPrompt(reply.text);
        deliver(reply.text);
        // Only a reply object that says "success" has made a prompt worth keeping: any other
        // message may be the workflow's own words ("Error: quota exceeded").
        if (reply.success)
            record(intent.value_or(reply.text), reply.text, {});
        break;
    case PromptReply::Kind::PlainText:
        setLastBuiltPrompt(reply.text);
        deliver(reply.text);
        // Bare text is kept when it answers an intent typed for it.
        if (intent && !intent->isEmpty())
            record(*intent, reply.text, {});
        break;
    }
}

// User, Vault items and mentions --------------------------------------------------------------

QCoro::Task<void> DesktopViewModel::loadUserId()
{
    if (!services_.user)
        co_return;
    QPointer<DesktopViewModel> self(this);
    const quint64 lookup = ++userLookup_;
    const std::optional<QUuid> id = co_await services_.user->currentUserId();
    // A newer look-up (after a sign-in or sign-out) knows better: a slow first look-up must not
    // bring back a user who has signed out since.
    if (!self || lookup != userLookup_)
        co_return;
    const bool known = std::exchange(userKnown_, true);
    if (!id)
        co_return;
    if (known && id != userId_) {
        // Someone else signed in since the bar last knew: nothing of the earlier user stays.
        beginForUser(id);
        co_return;
    }
    setUserId(id);
    fetchVaultItems();
}

void DesktopViewModel::signedInUserMayHaveChanged()
{
    // Told at once, before anything of the earlier user's can land on the next one's bar; the
    // look-up that follows only confirms it.
    if (userKnown_) {
        const std::optional<QUuid> now = services_.user->signedInUserNow();
        if (now != userId_)
            beginForUser(now);
    }
    followSignedInUser();
}

QCoro::Task<void> DesktopViewModel::followSignedInUser()
{
    if (!services_.user)
        co_return;
    QPointer<DesktopViewModel> self(this);
    const quint64 lookup = ++userLookup_;
    const std::optional<QUuid> id = co_await services_.user->currentUserId();
    if (!self || lookup != userLookup_)
        co_return;
    const bool known = std::exchange(userKnown_, true);
    if (id == userId_)
        co_return;
    if (!known) {
        // The first news of who is signed in: nothing was anyone else's yet.
        setUserId(id);
        if (id)
            fetchVaultItems();
        co_return;
    }
    beginForUser(id);
}

void DesktopViewModel::beginForUser(std::optional<QUuid> id)
{
    // Replies, retries and captures still on their way for the earlier user are dropped, and
    // so is what the paste service still has to do for them.
    ++userGeneration_;
    userKnown_ = true;
    if (services_.paster)
        services_.paster->dropPending();
    startNewSession();
    lastSubmittedText.clear();
    setLastBuiltPrompt(QString());
    setLastPromptRequestTime(std::nullopt);
    setAllVaultItems({});
    setUserId(id);
    Q_EMIT signedInUserChanged();
    if (id)
        fetchVaultItems();
}

std::optional<std::optional<QUuid>> DesktopViewModel::requestUser() const
{
    if (!services_.user || !userKnown_)
        return std::nullopt;
    return userId_;
}

void DesktopViewModel::fetchVaultItems()
{
    if (!userId_) {
        loadUserId();
        return;
    }
    setIsFetchingVaultItems(true);
    loadVaultItems(*userId_);
}

QCoro::Task<void> DesktopViewModel::loadVaultItems(QUuid userId)
{
    if (!services_.vault) {
        setIsFetchingVaultItems(false);
        co_return;
    }
    QPointer<DesktopViewModel> self(this);
    QString failure;
    QList<VaultDocument> items;
    try {
        items = co_await services_.vault->fetchDocuments(userId);
    } catch (const Error& error) {
        failure = error.description();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (!failure.isNull())
        zlog(QStringLiteral("[DesktopVM] Error fetching vault items: ") + failure);
    else if (userId_ == userId)
        setAllVaultItems(items);
    setIsFetchingVaultItems(false);
}

void DesktopViewModel::selectMentionedDocument(const VaultDocument& document)
{
    const bool selected = std::any_of(selectedDocuments_.cbegin(), selectedDocuments_.cend(),
                                      [&](const VaultDocument& d) { return d.id == document.id; });
    if (!selected)
        setSelectedDocuments(QList<VaultDocument>(selectedDocuments_) << document);

    // Words are separated by spaces and tabs only; a line break stays inside its word.
    static const QRegularExpression separator(QStringLiteral("[ \t]"));
    QStringList words = inputText_.split(separator, Qt::KeepEmptyParts);
    qsizetype last = words.size() - 1;
    while (last >= 0 && words[last].isEmpty())
        --last;
    if (last >= 0 && words[last].startsWith(QLatin1Char('#')))
        words.resize(last);
    QString text = words.join(QLatin1Char(' '));
    if (!text.isEmpty())
        text += QLatin1Char(' ');
    setInputText(text);
}

// Screenshot and image ------------------------------------------------------------------------

void DesktopViewModel::captureScreenshot()
{
    runScreenshot();
}

QCoro::Task<void> DesktopViewModel::runScreenshot()
{
    if (!services_.grabber)
        co_return;
    QPointer<DesktopViewModel> self(this);
    const quint64 user = userGeneration_;
    const ScreenGrabResult result = co_await services_.grabber->grabFirstScreen();
    // A screen taken for the earlier user is not attached to the next one's prompt.
    if (!self || user != userGeneration_)
        co_return;
    switch (result.kind) {
    case ScreenGrabResult::Kind::Captured: {
        const QString name = language() == QLatin1String("fr") ? QStringLiteral("Capture d’écran")
                                                               : QStringLiteral("Screenshot");
        attach(result.image, QString(), name);
        break;
    }
    case ScreenGrabResult::Kind::NoScreen:
        break;
    case ScreenGrabResult::Kind::Failed:
        zlog(QStringLiteral("[DesktopVM] Screenshot failed: ") + result.error);
        break;
    }
}

void DesktopViewModel::pickImage()
{
    if (!services_.picker)
        return;
    QWidget* parent = qobject_cast<QApplication*>(QCoreApplication::instance())
                          ? QApplication::activeWindow()
                          : nullptr;
    const std::optional<PickedImage> picked = services_.picker->pickImage(parent);
    if (!picked)
        return;
    attach(picked->image, picked->path, picked->name);
}

QCoro::Task<void> DesktopViewModel::attach(QImage image, QString path, QString name)
{
    // Decoding, flattening and encoding a large photo takes about a second: not on the GUI
    // thread. The newest capture or pick wins, and a reset drops what is still being made.
    const quint64 generation = ++attachmentGeneration_;
    QPointer<DesktopViewModel> self(this);
    struct Made
    {
        bool loaded = false;
        std::optional<AttachedImage> attachment;
    };
    const QFuture<Made> future = QtConcurrent::run(Workers::pool(), [image, path, name]() -> Made {
        QImage source = image;
        if (source.isNull() && !path.isEmpty()) {
            const std::optional<PickedImage> loaded = FileDialogImagePicker::load(path);
            if (!loaded)
                return {};
            source = loaded->image;
        }
        return Made{true, AttachedImage::make(source, name)};
    });
    const Made made = co_await future;
    if (!self || generation != attachmentGeneration_ || !made.loaded)
        co_return;
    setAttachedImage(made.attachment);
}

} // namespace zered
