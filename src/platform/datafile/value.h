// The values that cross the data-file border: number matrices, texts,
// struct arrays with ordered fields, and cell tables.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kelmodex::datafile {

class Value;

// A numeric matrix, stored column by column; 0 x 0 is the empty value.
struct NumberMatrix {
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::vector<double> data;  // column-major, rows * cols elements

    static NumberMatrix empty() { return {}; }
    static NumberMatrix scalar(double v) { return {1, 1, {v}}; }
    static NumberMatrix row(std::vector<double> v) {
        NumberMatrix m{1, v.size(), std::move(v)};
        if (m.cols == 0) m.rows = 0;
        return m;
    }
    static NumberMatrix column(std::vector<double> v) {
        NumberMatrix m{v.size(), 1, std::move(v)};
        if (m.rows == 0) m.cols = 0;
        return m;
    }
    bool isEmpty() const { return data.empty(); }
    double at(std::size_t r, std::size_t c) const { return data[c * rows + r]; }
    double& at(std::size_t r, std::size_t c) { return data[c * rows + r]; }
    bool operator==(const NumberMatrix&) const = default;
};

// A character row.
struct Text {
    std::string text;
    bool operator==(const Text&) const = default;
};

// A struct array: every element has the same fields, in the same order.
struct StructArray {
    std::size_t rows = 1;
    std::size_t cols = 1;
    std::vector<std::string> fieldNames;
    // elements[i][f]: element i (column-major), field f (order of fieldNames)
    std::vector<std::vector<Value>> elements;

    std::size_t size() const { return elements.size(); }
    // The field of element i (0-based); throws std::out_of_range when absent.
    const Value& field(std::size_t i, const std::string& name) const;
    Value& field(std::size_t i, const std::string& name);
    bool hasField(const std::string& name) const;
    bool operator==(const StructArray&) const;
};

// A two-dimensional table of cells, column-major.
struct CellTable {
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::vector<Value> cells;

    const Value& at(std::size_t r, std::size_t c) const;
    Value& at(std::size_t r, std::size_t c);
    bool operator==(const CellTable&) const;
};

class Value {
public:
    using Variant = std::variant<NumberMatrix, Text, StructArray, CellTable>;

    Value() : v_(NumberMatrix{}) {}
    Value(NumberMatrix m) : v_(std::move(m)) {}
    Value(Text t) : v_(std::move(t)) {}
    Value(StructArray s) : v_(std::move(s)) {}
    Value(CellTable c) : v_(std::move(c)) {}
    static Value number(double d) { return Value(NumberMatrix::scalar(d)); }
    static Value text(std::string s) { return Value(Text{std::move(s)}); }

    bool isNumbers() const { return std::holds_alternative<NumberMatrix>(v_); }
    bool isText() const { return std::holds_alternative<Text>(v_); }
    bool isStruct() const { return std::holds_alternative<StructArray>(v_); }
    bool isCells() const { return std::holds_alternative<CellTable>(v_); }
    // The empty numeric matrix, the value of a global nothing has assigned.
    bool isEmpty() const { return isNumbers() && numbers().isEmpty(); }

    const NumberMatrix& numbers() const { return std::get<NumberMatrix>(v_); }
    NumberMatrix& numbers() { return std::get<NumberMatrix>(v_); }
    const std::string& text() const { return std::get<Text>(v_).text; }
    const StructArray& structs() const { return std::get<StructArray>(v_); }
    StructArray& structs() { return std::get<StructArray>(v_); }
    const CellTable& cells() const { return std::get<CellTable>(v_); }
    CellTable& cells() { return std::get<CellTable>(v_); }

    // "number matrix", "text", "struct array", "cell table": for messages.
    std::string kindName() const;

    const Variant& variant() const { return v_; }
    bool operator==(const Value& o) const { return v_ == o.v_; }

private:
    Variant v_;
};

}  // namespace kelmodex::datafile
