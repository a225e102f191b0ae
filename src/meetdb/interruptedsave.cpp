#include "meetdb/interruptedsave.h"

#include "core/appcontext.h"
#include "meetdb/meetdbfiles.h"

#include <QFile>
#include <QFileInfo>

bool RestoreInterruptedSave(const AppContext &ctx)
{
    const bool replaced = PromoteInterruptedSave(ctx.MasterDbFile, ctx.OpenFlagFile);
    // A master copied from a read-only medium keeps its read-only mode; the session must be
    // able to hold it open for writing.
    const QFileInfo master(ctx.MasterDbFile);
    if (master.isFile()) {
        const QFile::Permissions normal = master.permissions() | QFile::ReadOwner | QFile::WriteOwner
                                          | QFile::ReadUser | QFile::WriteUser;
        if (master.permissions() != normal && !QFile::setPermissions(ctx.MasterDbFile, normal))
            qWarning("could not make the master %s writable", qPrintable(ctx.MasterDbFile));
    }
    return replaced;
}
