#pragma once

#include "Context.h"

namespace zered::localbackend {

// The storage subset at /storage/v1: objects on disk, their rows in storage.objects deciding
// who may write them (owner only, under a first folder named by the user id).
class Storage
{
public:
    explicit Storage(Context& context)
        : context_(context)
    {}

    Reply handle(const Request& request, const QString& path);

    static constexpr qint64 kMaxObjectBytes = 50LL * 1024 * 1024;

private:
    Reply upload(const Request& request, const Caller& caller, const QString& bucket,
                 const QString& name, bool upsert);
    Reply download(const QString& bucket, const QString& name, const Caller* caller);
    Reply removeMany(const Request& request, const Caller& caller, const QString& bucket);

    Context& context_;
};

} // namespace zered::localbackend
