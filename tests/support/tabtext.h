// Tab-separated text as the windows' Copy table puts it on the clipboard, split into rows of cells.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace kelmodex::testing {

inline std::vector<std::vector<std::string>> cells(const std::string& text) {
    std::vector<std::vector<std::string>> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> row;
        std::size_t start = 0;
        while (true) {
            const std::size_t tab = line.find('\t', start);
            row.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        out.push_back(row);
    }
    return out;
}

}  // namespace kelmodex::testing
