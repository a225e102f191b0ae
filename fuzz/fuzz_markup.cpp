// The converter's reader of report markup: the program writes the markup, but names, results
// and photos in it come from entries, workbooks and the sign-up service, and the converter is
// a process of its own that must refuse bad markup with its exit code, never crash on it.
#include "markuptree.h"
#include "fuzzinput.h"

#include <QList>
#include <utility>

namespace {

// The deepest level of the tree, walked without recursion.
int markupTreeDepth(const MarkupNode &root)
{
    int deepest = 0;
    QList<std::pair<const MarkupNode *, int>> pending{{&root, 1}};
    while (!pending.isEmpty()) {
        const auto [node, depth] = pending.takeLast();
        deepest = std::max(deepest, depth);
        for (const MarkupNode &child : node->children)
            pending.append({&child, depth + 1});
    }
    return deepest;
}

// Every text of the tree taken apart as the builders take cells, rows and number lists.
void readMarkupTexts(const MarkupNode &root)
{
    QList<const MarkupNode *> pending{&root};
    while (!pending.isEmpty()) {
        const MarkupNode *node = pending.takeLast();
        for (const MarkCell &cell : parseMarkRow(node->text)) {
            FUZZ_CHECK(cell.shrinkPercent >= 0 && cell.shrinkPercent <= 99);
            (void)cell.plain();
        }
        for (auto it = node->attrs.cbegin(); it != node->attrs.cend(); ++it) {
            (void)parseMarkRuns(it.value());
            (void)parseNumberList(it.value(), QLatin1Char(','));
        }
        for (const MarkupNode &child : node->children)
            pending.append(&child);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // As it comes, and behind the prolog, so that the fuzzer reaches the parse of the elements.
    for (const QByteArray &markup : {bytes, QByteArray("<?xml version='1.0' encoding='GB2312' ?>") + bytes}) {
        QString why;
        const std::optional<MarkupNode> root = parseMarkup(markup, &why);
        FUZZ_CHECK(root.has_value() == why.isEmpty());
        if (!root)
            continue;
        FUZZ_CHECK(root->name == QStringLiteral("r"));
        FUZZ_CHECK(markupTreeDepth(*root) <= MarkupMaxDepth);
        readMarkupTexts(*root);
    }
    return 0;
}
