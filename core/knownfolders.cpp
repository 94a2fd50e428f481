/*
 * Holds the resources and error folder paths as process-wide strings behind one mutex, so any
 * thread reads a whole value; both stay empty until set.
 */
#include "core/knownfolders.h"
#include <mutex>


namespace knownfolders {

namespace {
std::mutex mutex;
QString resources;
QString errors;
}  // namespace

QString resourcesFolder()
{
    std::lock_guard lock(mutex);
    return resources;
}

void setResourcesFolder(const QString& folder)
{
    std::lock_guard lock(mutex);
    resources = folder;
}

QString errorFolder()
{
    std::lock_guard lock(mutex);
    return errors;
}

void setErrorFolder(const QString& folder)
{
    std::lock_guard lock(mutex);
    errors = folder;
}

}  // namespace knownfolders
