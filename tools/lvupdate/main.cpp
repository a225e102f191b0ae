// Lv00.DAT: waits for the program to end, swaps in the new program it downloaded (checked once
// more against the size and digest it was given) and starts it; the old one comes back when the
// new one ends before its first window.
#include "services/updateswap.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<UpdateSwapRequest> request = parseUpdateSwapArguments(app.arguments().mid(1));
    if (!request) {
        std::fprintf(stderr, "usage: Lv00.DAT --app <folder> --program <file> --size <bytes> --sha256 <hex>\n");
        return 1;
    }
    return int(runUpdateSwap(*request));
}
