// Reading window resource files and logos, and taking typed values out of them
// with messages that name the file and the variable at fault.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/datafile/value.h"
#include "platform/graphics/graphics.h"

namespace kelmodex::windows {

// Colours shared by the program's windows.
inline constexpr graphics::Color kWindowBeige{0.6509803922, 0.6352941176, 0.5490196078};
inline constexpr graphics::Color kLabelBlue{0, 0.3529411765, 0.6705882353};
inline constexpr graphics::Color kAccentOrange{0.9725490196, 0.7450980392, 0.1725490196};
inline constexpr graphics::Color kTitleGrey{0.9411764706, 0.9411764706, 0.9411764706};

// The variables of a window's resource file (mat0, mat1, ...).
using Resources = std::map<std::string, datafile::Value>;

// Reads every variable of the data file `name` (with or without ".mat") in
// folder. A missing file throws kelmodex::Error naming the file and the folder.
Resources readResourceFile(const std::filesystem::path& folder, const std::string& name);

// Reads a logo bitmap from folder; a missing one throws kelmodex::Error naming
// the file and the folder.
graphics::Image readLogo(const std::filesystem::path& folder, const std::string& fileName);

// Typed access to resource variables. `source` says where they came from
// ("the data file \"plotfigure\""), `what` what the variable is for; both go
// into the message when a variable is missing or of the wrong kind.
class ResourceReader {
  public:
    ResourceReader(std::string source, const Resources& variables)
        : source_(std::move(source)), variables_(variables) {}

    const datafile::Value& get(const std::string& name, const std::string& what) const;
    std::string text(const std::string& name, const std::string& what) const;
    double number(const std::string& name, const std::string& what) const;
    // An n x 3 matrix of red, green, blue fractions.
    std::vector<graphics::Color> colors(const std::string& name, const std::string& what) const;
    // A cell table of texts (read column by column) or a single text; at least
    // minCount items.
    std::vector<std::string> items(const std::string& name, const std::string& what,
                                   std::size_t minCount = 1) const;
    // A 1 x 4 (or 4 x 1) left, bottom, width, height.
    graphics::Rect rect(const std::string& name, const std::string& what) const;
    // A numeric matrix shown as a picture, values scaled onto colormap.
    graphics::Image pixels(const std::string& name, const std::string& what,
                           const std::vector<graphics::Color>& colormap) const;

  private:
    [[noreturn]] void wrongKind(const std::string& name, const std::string& what,
                                const std::string& expected) const;

    std::string source_;
    const Resources& variables_;
};

}  // namespace kelmodex::windows
