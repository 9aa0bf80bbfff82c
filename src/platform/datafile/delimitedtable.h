// Delimited number tables as data loggers and dynamometers export them: optional lines of
// metadata, a row of column names holding a "Time" column, an optional row of units, then rows
// of numbers. Read in one pass through a small buffer, keeping only the columns asked for, so a
// long many-channel export never needs memory for all its channels.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelmodex::datafile {

class DelimitedTable {
  public:
    // Opens file and reads up to the first data row:
    // - the header row is the first line with a cell that names headerKey (case-insensitive,
    //   after unquoting and trimming);
    // - its separator is the one of comma, semicolon and tab that splits it that way (the most
    //   cells wins); with a semicolon, decimal commas are read too;
    // - lines before it are metadata;
    // - a row right after it whose headerKey cell is not a number is the units row;
    // - blank lines are skipped.
    // `what` names the file kind in messages ("log", "dyno run"). Throws kelmodex::Error naming
    // the file for a missing or unreadable file, a binary or UTF-16 file, and a file without
    // such a header row.
    DelimitedTable(const std::filesystem::path& file, std::string_view headerKey, std::string what);
    ~DelimitedTable();
    DelimitedTable(const DelimitedTable&) = delete;
    DelimitedTable& operator=(const DelimitedTable&) = delete;

    char separator() const { return separator_; }
    const std::vector<std::string>& names() const { return names_; }  // header cells
    // The units row's cells (as many as names, unquoted and trimmed), empty without one.
    const std::vector<std::string>& units() const { return units_; }
    // The lines before the header row, unquoted and trimmed whole.
    const std::vector<std::string>& metadata() const { return metadata_; }
    std::size_t headerLine() const { return headerLine_; }  // 1-based line number

    // The column named name: an exact match first, else the one match ignoring case and
    // surrounding blanks; nothing when none (or several differ only by case).
    std::optional<std::size_t> find(std::string_view name) const;

    // Reads every data row (once) and returns the columns keep (indices into names()), in that
    // order. Every row must hold a number in each of those cells (no text, NaN or inf) and at
    // least as many cells as the last column kept; the column keep[rising] must rise strictly.
    // Throws kelmodex::Error naming the line and the column otherwise.
    std::vector<std::vector<double>> read(const std::vector<std::size_t>& keep,
                                          std::optional<std::size_t> rising);

  private:
    bool nextLine(std::string_view& line);
    std::filesystem::path file_;
    std::string what_;
    std::FILE* in_ = nullptr;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    bool eof_ = false;
    std::string carry_;
    std::size_t lineNumber_ = 0;
    std::size_t headerLine_ = 0;
    char separator_ = ',';
    std::vector<std::string> names_, units_, metadata_;
    std::optional<std::string> pending_;  // a data line read while looking for a units row
    std::size_t pendingLine_ = 0;
};

// Reads a number cell as the table does: blanks around it and quotes allowed, a decimal comma
// when decimalComma; nothing for text, NaN, inf or an empty cell.
std::optional<double> readNumberCell(std::string_view cell, bool decimalComma);

}  // namespace kelmodex::datafile
