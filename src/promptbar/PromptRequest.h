#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

namespace zered {

// What one prompt carries besides its headers. Identifiers are already in their lower-case text
// form ("anonymous" for a signed-out user).
struct PromptRequestFields
{
    QString message;
    QString userId;
    QString conversationId;
    QString language;
    QJsonArray documents;   // document items, in the order they were chosen
    QJsonArray documentIds; // the same documents' ids
    QJsonArray templates;   // template items; the key is left out when empty
    bool onboardingMode = false;
};

// The attached image as it goes out: its name (without extension) and its JPEG bytes.
struct PromptImagePart
{
    QString name;
    QByteArray jpegData;
};

// A request ready to go: the same value is sent again by the retry, boundary included.
struct PreparedPromptRequest
{
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMs = 60000;   // silence
    int deadlineMs = 120000; // the whole attempt

    QByteArray header(const QByteArray& name) const;
};

namespace PromptRequest {

inline constexpr int timeoutMs = 60000;
inline constexpr int deadlineMs = 120000;
inline constexpr auto skipMessage =
    "No additional details. Generate the best prompt now with the context available.";
inline constexpr auto onboardingModel = "gemini-2.0-flash";

QJsonObject jsonBody(const PromptRequestFields& fields);
QJsonObject skipBody(const QString& userId, const QString& conversationId);

// The text fields of a multipart body, in the order they are written. The onboarding keys never
// go into a multipart body; the arrays only when they are not empty.
QList<QPair<QString, QString>> multipartFields(const PromptRequestFields& fields);
QByteArray multipartBody(const QList<QPair<QString, QString>>& fields, const QString& boundary,
                         const PromptImagePart& image);

// "RudivUD." and 32 upper-case hex digits, new on every call.
QString newBoundary();

// The attachment's name as it may stand inside the quoted filename of a part header: quotes are
// percent-encoded (as browsers do) and control characters dropped, so no name can end the header
// line or the quoted string early and forge a part of its own.
QString headerSafeFileName(const QString& name);

// The bar's request: JSON, or multipart when an image is attached.
PreparedPromptRequest build(const QUrl& url, const PromptRequestFields& fields,
                            const std::optional<PromptImagePart>& image,
                            const QString& boundary = newBoundary());
// The skip request: JSON with five keys and no "Accept-Language".
PreparedPromptRequest buildSkip(const QUrl& url, const QString& userId,
                                const QString& conversationId);

} // namespace PromptRequest

} // namespace zered
