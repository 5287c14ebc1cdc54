#include "processhardening.h"

#include <cerrno>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace yrl {

bool hardenProcess(QString *error)
{
    QStringList failed;
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        failed << QStringLiteral("PR_SET_DUMPABLE: ") + qt_error_string(errno);
    // Lowering a limit needs no privilege; a zero hard limit cannot be raised again by anyone unprivileged.
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_CORE, &none) != 0)
        failed << QStringLiteral("RLIMIT_CORE: ") + qt_error_string(errno);
    if (error)
        *error = failed.join(QStringLiteral("; "));
    return failed.isEmpty();
}

} // namespace yrl
