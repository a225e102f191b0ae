// A stand-in for the document converter in window tests: a script that copies the markup to the
// output, so the produced file shows what was written, and a log of the bridge's messages.
#pragma once
#include "core/appcontext.h"
#include "documents/docbridge.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

inline void writeCopyingConverter(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_GT(f.write("#!/bin/sh\ncp \"$1\" \"$3\"\n"), 0);
    f.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Every message as its entry number followed by its parameters.
class BridgeMessageLog : public BridgeMessages {
public:
    void show(int entry, const QString &params, bool) override { shown << QString::number(entry) + params; }
    QStringList shown;
};

// A bridge whose converter (at converterPath) copies, with the files it opened and its messages.
class CopyingBridge {
public:
    CopyingBridge(AppContext &ctx, const QString &converterPath) : bridge(ctx, messages, openHooks())
    {
        bridge.setConverterPath(converterPath);
        writeCopyingConverter(converterPath);
    }

    BridgeMessageLog messages;
    QStringList opened;
    DocBridge bridge;

private:
    BridgeHooks openHooks()
    {
        BridgeHooks hooks;
        hooks.open = [this](const QString &path) {
            opened << path;
            return true;
        };
        return hooks;
    }
};

// A bridge whose converter (at converterPath) fails without output, with its messages.
class FailingBridge {
public:
    FailingBridge(AppContext &ctx, const QString &converterPath) : bridge(ctx, messages)
    {
        bridge.setConverterPath(converterPath);
        QFile f(converterPath);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write("#!/bin/sh\nexit 3\n") > 0);
        f.close();
        QFile::setPermissions(converterPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    BridgeMessageLog messages;
    DocBridge bridge;
};
