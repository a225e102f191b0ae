// Under AddressSanitizer only (scripts/sanitize). The web engine's own library frees some of
// its objects with a sized delete whose size is not the one they were made with (88 bytes made,
// 24 freed, when a page is destroyed): a fault inside that library, which the sanitizer reports
// as new-delete-type-mismatch and ends the test on. The sanitizer's runtime takes suppressions
// of that report by neither library nor function, so the sized delete is taken over here: a
// call from the engine's library frees without the size check; every other call, ours among
// them, goes on to the sanitizer's own sized delete and is checked as before.
#if defined(__SANITIZE_ADDRESS__)

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <new>

namespace {

struct EngineCode {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};

int findEngineCode(dl_phdr_info *info, size_t, void *data)
{
    if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libQt6WebEngineCore.so"))
        return 0;
    auto *code = static_cast<EngineCode *>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X))
            continue;
        const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        if (!code->begin || begin < code->begin)
            code->begin = begin;
        if (begin + segment.p_memsz > code->end)
            code->end = begin + segment.p_memsz;
    }
    return 1;
}

// Where the engine's library is linked (test_webengine), it is loaded before any test runs and
// stays at one place; the other test binaries have none, and every delete there is checked.
const EngineCode &engineCode()
{
    static const EngineCode code = [] {
        EngineCode found;
        dl_iterate_phdr(findEngineCode, &found);
        return found;
    }();
    return code;
}

using SizedDelete = void (*)(void *, std::size_t);

SizedDelete sanitizerSizedDelete()
{
    static const SizedDelete next = reinterpret_cast<SizedDelete>(dlsym(RTLD_NEXT, "_ZdlPvm"));
    return next;
}

} // namespace

void operator delete(void *p, std::size_t size) noexcept
{
    const auto caller = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    const EngineCode &engine = engineCode();
    const SizedDelete checked = sanitizerSizedDelete();
    if ((caller >= engine.begin && caller < engine.end) || !checked) {
        ::operator delete(p);
        return;
    }
    checked(p, size);
}

#endif
