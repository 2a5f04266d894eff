#pragma once

#include <QObject>
#include <QVariantMap>
#include <memory>

class QSettings;

namespace zered {

// The user's stored settings. Registered defaults live only in memory and answer for keys that
// were never stored; they are never written, so a stored value always wins.
class Settings : public QObject
{
    Q_OBJECT
public:
    explicit Settings(std::unique_ptr<QSettings> store, QObject* parent = nullptr);
    ~Settings() override;

    // ~/.config/RudivUD/Zered.ini (follows XDG_CONFIG_HOME).
    static Settings& shared();

    void registerDefaults(const QVariantMap& defaults);

    // Stored value, else the registered default, else an invalid QVariant.
    QVariant value(const QString& key) const;
    bool boolValue(const QString& key, bool fallback = false) const;
    QString stringValue(const QString& key, const QString& fallback = {}) const;

    bool isStored(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void sync();

Q_SIGNALS:
    void changed(const QString& key);

private:
    std::unique_ptr<QSettings> store_;
    QVariantMap defaults_;
};

namespace SettingsKey {
inline constexpr auto autoPaste = "zered_auto_paste";
inline constexpr auto soundEnabled = "zered_sound_enabled";
inline constexpr auto language = "zered_language";
} // namespace SettingsKey

} // namespace zered
