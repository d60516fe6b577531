#pragma once
// Decoded records written out as text in UTF-8: JSON lines (groups as
// objects, OCCURS as arrays, numbers with their scale), CSV after RFC 4180
// (one column per elementary occurrence), or fixed columns for a person.

#include <memory>
#include <string>

#include "layout/recorddecode.h"

namespace layout {

class FixedFields;
class TextBuffer;

enum class OutputFormat { Jsonl, Csv, Text };

struct WriterOptions {
    OutputFormat format = OutputFormat::Jsonl;
    char csvDelimiter = ',';
    std::string eol = "\n";
};

class RecordWriter {
public:
    virtual ~RecordWriter() = default;
    // What comes before the first record (the CSV and text header).
    virtual void header(std::string& out) = 0;
    // The record the decoder holds, appended to out.
    virtual void record(const RecordDecoder& decoder, std::string& out) = 0;
    // The record straight from its bytes (fields.extent() of them at least),
    // as record() would write it; false, with nothing appended, where this
    // writer or one of the fields cannot take that way.
    virtual bool direct(const FixedFields& fields, const unsigned char* record, TextBuffer& out)
    {
        (void)fields, (void)record, (void)out;
        return false;
    }
};

[[nodiscard]] std::unique_ptr<RecordWriter> MakeRecordWriter(const FieldTable& table, const WriterOptions& options);

// Characters a field takes in the text form: its digits, sign and point, or its positions.
[[nodiscard]] std::size_t DisplayWidth(const Item& item);

} // namespace layout
