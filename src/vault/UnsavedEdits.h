#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zered {

class VaultAnswerWriter;

// Every edit the user made and has not stored yet, wherever it waits: in an open document panel,
// or kept from a panel left earlier. Quitting and signing out ask about them first, and can have
// them all stored before they go on.
class UnsavedEdits : public QObject
{
    Q_OBJECT
public:
    // Why an edit was not stored; nothing once stored.
    using Failure = std::optional<QString>;
    // One place that keeps edits: the titles of the documents it holds an edit of, and the
    // storing of them all.
    struct Holder
    {
        std::function<QStringList()> titles;
        std::function<QCoro::Task<Failure>()> store;
    };

    static UnsavedEdits& shared();

    // Counts for as long as `owner` lives.
    void add(QObject* owner, Holder holder);
    // Counts the answers `writer` has not stored (being written, or refused and still shown),
    // once however often it is asked, for as long as the writer lives.
    void addAnswers(VaultAnswerWriter& writer);
    // The documents with an unsaved edit, by title, in no particular order.
    QStringList titles() const;
    bool any() const { return !titles().isEmpty(); }
    // Stores every edit, each place in turn, all of them even after a refusal: why the first
    // refused one was not stored, or nothing once all are.
    QCoro::Task<Failure> storeAll();

private:
    struct Entry
    {
        QPointer<QObject> owner;
        Holder holder;
    };
    void prune();

    QList<Entry> entries_;
};

} // namespace zered
