// servicesbench: the online and network services, each phase against the physical limit of its
// work, measured in the same runs.
//   servicesbench [--runs N] [--seed S] [--tiny] [--keep]
//   the data server: 64 paired test terminals on 127.0.0.1 each asking AUT 20 times, one
//   request after the other, all terminals at once; limit: the same frames answered with a
//   fixed frame by a bare loopback echo that checks nothing.
#include "benchkit.h"
#include "lanserverphase.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::CommandLine line =
        bench::parseCommandLine(app, QStringLiteral("Times the online and network services."), 7);
    QList<bench::Phase> phases;
    QString error;

    bench::Phase lan{QStringLiteral("data server: 64 terminals' AUT"), QStringLiteral("bare loopback echo"), 3.0};
    if (!bench::measureLanServer(lan, line.runs, 64, line.tiny ? 2 : 20, &error)) {
        std::fprintf(stderr, "servicesbench: %s\n", qUtf8Printable(error));
        return 1;
    }
    phases << lan;

    std::printf("%s", qUtf8Printable(bench::phaseTable(QStringLiteral("Services"), phases)));
    return 0;
}
