// Element access and comparison of the data-file values.
#include "platform/datafile/value.h"

#include <algorithm>
#include <stdexcept>

namespace kelmodex::datafile {

namespace {

// Validation runs in this order: the field name, then the element index, then whether that element
// actually has the field's slot. Messages count elements from 1.
std::size_t fieldIndex(const StructArray& s, std::size_t i, const std::string& name) {
    auto it = std::find(s.fieldNames.begin(), s.fieldNames.end(), name);
    if (it == s.fieldNames.end()) {
        throw std::out_of_range("struct array has no field '" + name + "'");
    }
    if (i >= s.elements.size()) {
        throw std::out_of_range("struct array has " + std::to_string(s.elements.size()) +
                                " elements, element " + std::to_string(i + 1) + " was asked for");
    }
    auto f = static_cast<std::size_t>(it - s.fieldNames.begin());
    // Nothing forces every element to hold one Value per field name, so a short element is refused
    // here instead of being indexed past its end.
    if (f >= s.elements[i].size()) {
        throw std::out_of_range("struct array element " + std::to_string(i + 1) + " lacks field '" +
                                name + "'");
    }
    return f;
}

}  // namespace

const Value& StructArray::field(std::size_t i, const std::string& name) const {
    // fieldIndex has already checked i, so the indexing here stays in range.
    return elements[i][fieldIndex(*this, i, name)];
}

Value& StructArray::field(std::size_t i, const std::string& name) {
    return elements[i][fieldIndex(*this, i, name)];
}

bool StructArray::hasField(const std::string& name) const {
    return std::find(fieldNames.begin(), fieldNames.end(), name) != fieldNames.end();
}

bool StructArray::operator==(const StructArray& o) const {
    return rows == o.rows && cols == o.cols && fieldNames == o.fieldNames && elements == o.elements;
}

const Value& CellTable::at(std::size_t r, std::size_t c) const {
    // The third test covers a cells vector shorter than rows x cols. In a 2 x 3 table, cell (r=1,
    // c=2) is at 2 * 2 + 1 = 5.
    if (r >= rows || c >= cols || c * rows + r >= cells.size()) {
        throw std::out_of_range("cell (" + std::to_string(r + 1) + "," + std::to_string(c + 1) +
                                ") is outside a " + std::to_string(rows) + " x " +
                                std::to_string(cols) + " cell table");
    }
    return cells[c * rows + r];
}

Value& CellTable::at(std::size_t r, std::size_t c) {
    // Reuses the const version, so both overloads make the same range checks and throw the same
    // message.
    return const_cast<Value&>(static_cast<const CellTable&>(*this).at(r, c));
}

bool CellTable::operator==(const CellTable& o) const {
    return rows == o.rows && cols == o.cols && cells == o.cells;
}

std::string Value::kindName() const {
    if (isNumbers()) return "number matrix";
    if (isText()) return "text";
    if (isStruct()) return "struct array";
    // The variant has four alternatives, so a value that is none of the first three is a cell
    // table.
    return "cell table";
}

}  // namespace kelmodex::datafile
