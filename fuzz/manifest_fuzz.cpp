// libFuzzer target for the per-user folder's list of copied data files: any
// bytes give entries with a checksum and a name that one line holds, every
// well-formed line is an entry (the last of a name counts), and the list
// written back reads as the same entries.
#include <string>
#include <string_view>

#include "app/userfolder.h"
#include "fuzz/fuzz_entries.h"

namespace kelmodex::fuzz {

int manifestReader(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const app::Manifest m = app::parseManifest(bytes);
    for (const auto& [name, sum] : m) {
        check(!name.empty() && name.find('\n') == std::string::npos, "a name fits one line");
        check(!sum.empty() && sum.find_first_of(" \n") == std::string::npos,
              "a checksum is one word");
    }
    // Every line "<checksum> <name>" is read; a later line of the same name wins.
    app::Manifest expected;
    std::size_t begin = 0;
    while (begin < bytes.size()) {
        std::size_t end = bytes.find('\n', begin);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(begin, end - begin);
        begin = end + 1;
        const std::size_t space = line.find(' ');
        if (space != std::string_view::npos && space > 0 && space + 1 < line.size()) {
            expected[std::string(line.substr(space + 1))] = std::string(line.substr(0, space));
        }
    }
    check(m == expected, "every well-formed line is an entry");
    const std::string text = app::manifestText(m);
    check(app::parseManifest(text) == m, "the list written back reads as the same entries");
    check(app::manifestText(app::parseManifest(text)) == text, "writing is stable");
    return 0;
}

}  // namespace kelmodex::fuzz

KELMODEX_FUZZ_TARGET(manifestReader)
