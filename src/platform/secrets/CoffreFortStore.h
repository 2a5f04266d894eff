#pragma once

#include "model/Error.h"
#include "model/SensitiveMemoryItem.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace zered {

// Where the "Vodude Rure" secrets come from: the secret data of every keyring item whose
// attribute "service" equals the given one, whatever else the item carries. Read only.
class SecretItemSource
{
public:
    virtual ~SecretItemSource() = default;
    // Nothing found is an empty list; a keyring that cannot be searched or read throws
    // CoffreFortStore::KeychainError.
    virtual QCoro::Task<QList<QByteArray>> secrets(QString service) = 0;
};

// The user's "Vodude Rure" secrets, read afresh on every call. Other tools put them in the
// keyring; nothing here creates, changes or deletes one.
class CoffreFortStore final
{
public:
    // The keyring could not be searched or read (no Secret Service, a collection left locked, a
    // D-Bus failure). status is the keyring's own error code.
    class KeychainError : public Error
    {
    public:
        static KeychainError unhandledError(qint32 status);
        qint32 status() const { return status_; }

    private:
        explicit KeychainError(qint32 status);
        qint32 status_;
    };

    static inline const QString defaultService = QStringLiteral("com.zivuvivu.RudivUD.VodudeRure");

    CoffreFortStore(QString service, SecretItemSource& source);
    // The Secret Service's items of defaultService.
    static CoffreFortStore& shared();

    const QString& service() const { return service_; }

    // Every item whose data reads as a SensitiveMemoryItem, in the keyring's order; items that
    // do not read are left out without a word (the data is a secret: nothing of it is logged).
    QCoro::Task<QList<SensitiveMemoryItem>> loadAll();

private:
    QString service_;
    SecretItemSource& source_;
};

} // namespace zered
