#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace zered {

// The step the upload banner shows for the current import.
class VaultUploadStep
{
public:
    enum class Kind { Uploading, Processing, Ready, Failed, Unconfirmed };

    VaultUploadStep() = default;
    static VaultUploadStep uploading() { return VaultUploadStep(Kind::Uploading); }
    static VaultUploadStep processing() { return VaultUploadStep(Kind::Processing); }
    static VaultUploadStep ready() { return VaultUploadStep(Kind::Ready); }
    // `reason`, when given, tells the user what to change and replaces the document's title on the
    // banner's second line.
    static VaultUploadStep failed(const QString& message, const QString& reason = {})
    {
        VaultUploadStep step(Kind::Failed, message);
        step.reason_ = reason;
        return step;
    }

    // The answer to the save was lost and whether the document was stored could not be checked;
    // `reason` takes the banner's second line as a failure's does.
    static VaultUploadStep unconfirmed(const QString& reason)
    {
        VaultUploadStep step(Kind::Unconfirmed);
        step.reason_ = reason;
        return step;
    }

    Kind kind() const { return kind_; }
    // The text to show for a failure; empty for the other steps.
    const QString& message() const { return message_; }
    const QString& reason() const { return reason_; }

    friend bool operator==(const VaultUploadStep& a, const VaultUploadStep& b)
    {
        return a.kind_ == b.kind_ && a.message_ == b.message_ && a.reason_ == b.reason_;
    }

private:
    explicit VaultUploadStep(Kind kind, QString message = {})
        : kind_(kind)
        , message_(std::move(message))
    {}
    Kind kind_ = Kind::Uploading;
    QString message_;
    QString reason_;
};

// State of the upload banner for the whole program. The import sheet drives it; the banner only
// observes it. Showing and hiding are animated by the banner with the spring below.
class VaultUploadProgressService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)
    Q_PROPERTY(QString documentTitle READ documentTitle NOTIFY documentTitleChanged)
public:
    // Spring of the banner's show and hide (response, damping fraction; blend duration 0).
    static constexpr double springResponse = 0.45;
    static constexpr double springDampingFraction = 0.8;

    explicit VaultUploadProgressService(QObject* parent = nullptr);
    static VaultUploadProgressService& shared();

    bool isVisible() const { return isVisible_; }
    const VaultUploadStep& step() const { return step_; }
    const QString& documentTitle() const { return documentTitle_; }
    bool hasPendingDismissal() const { return autoDismiss_.isActive(); }

    void begin(const QString& documentTitle);
    void setStep(const VaultUploadStep& step);
    // Hides the banner after `seconds` (finite, not negative) unless begin() or another schedule
    // comes first.
    void scheduleAutoDismiss(double seconds);

    // Another user, or none, is signed in: the banner goes at once and forgets the import it
    // showed, which was the earlier user's.
    void forgetUser();
    // Bumped by forgetUser(). An import tells the banner of its steps only while this is still
    // the number it began under.
    quint64 userGeneration() const { return userGeneration_; }

Q_SIGNALS:
    void isVisibleChanged(bool visible);
    void stepChanged(const zered::VaultUploadStep& step);
    void documentTitleChanged(const QString& title);

private:
    void setVisible(bool visible);

    bool isVisible_ = false;
    VaultUploadStep step_ = VaultUploadStep::uploading();
    QString documentTitle_;
    QTimer autoDismiss_;
    quint64 userGeneration_ = 0;
};

} // namespace zered
