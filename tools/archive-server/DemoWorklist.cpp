/*
 * Builds the fixed worklist JSON from a constant table of eight studies: header texts, one kind
 * per column, and a flat rows array. Each study adds its integer key followed by its eight fields
 * as JSON strings, so the array holds 8 × 9 = 72 values.
 */
#include "tools/archive-server/DemoWorklist.h"

#include <array>
#include <sstream>
#include <string_view>

namespace sarnet::tools {
namespace {

// The fields after key are in the same order as the "columns" header. images is text even though
// its column sorts numerically.
struct Study {
    int key;
    std::string_view patient;
    std::string_view patientId;
    std::string_view date;
    std::string_view modality;
    std::string_view description;
    std::string_view images;
    std::string_view report;
    std::string_view archive;
};

// Invented patients; the status columns use the list view's icon keywords.
constexpr std::array<Study, 8> kStudies{{
    {1001, "Moreau^Claire", "P-40211", "2026-11-30", "CT", "Thorax native", "412",
     "<ICON TYPE=REPORTED>reported", "<ICON TYPE=ARCHIVE>"},
    {1002, "Lindqvist^Erik", "P-40587", "2026-12-01", "MR", "Knee left", "188",
     "<ICON TYPE=DICTATED>dictated", "<ICON TYPE=ONLINE>"},
    {1003, "Okafor^Ngozi", "P-39920", "2026-12-02", "CR", "Chest PA", "2", "<ICON TYPE=NEW>new",
     "<ICON TYPE=ONLINEPARTLY>"},
    {1004, "Brandt^Jonas", "P-41003", "2026-11-28", "CT", "Abdomen contrast", "655",
     "<ICON TYPE=SIGNED>signed", "<ICON TYPE=ARCHIVEPARTLY>"},
    {1005, "Sato^Yuki", "P-40777", "2026-12-03", "US", "Thyroid", "24",
     "<ICON TYPE=PREPARED>prepared", "<ICON TYPE=ONLINE>"},
    {1006, "Costa^Ines", "P-38815", "2026-11-25", "MR", "Brain", "940",
     "<ICON TYPE=VALIDATED>validated", "<ICON TYPE=ARCHIVE>"},
    {1007, "Novak^Petr", "P-41120", "2026-12-03", "XA", "Coronary angiography", "1210",
     "<ICON TYPE=WRITTEN>written", "<ICON TYPE=ONLINENOT>"},
    {1008, "Haddad^Samir", "P-40002", "2026-12-02", "CT", "Head trauma", "310",
     "<ICON TYPE=FLAG>urgent", "<ICON TYPE=ONLINE>"},
}};

// Escapes only the quote and the backslash, which is all the table's texts need; for example a"b
// is written as "a\"b".
void appendString(std::ostringstream& out, std::string_view text) {
    out << '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out << '\\';
        }
        out << c;
    }
    out << '"';
}

} // namespace

std::string DemoWorklist::json() {
    std::ostringstream out;
    out << "{\"columns\":[\"Patient\",\"Patient ID\",\"Date\",\"Modality\",\"Description\","
           "\"Images\",\"Report\",\"Archive\"],";
    // Column kinds: 3 appends values and sorts as text; 6 replaces and sorts numerically.
    out << "\"properties\":[3,3,3,3,3,6,3,3],";
    out << "\"rows\":[";
    bool first = true;
    for (const Study& s : kStudies) {
        // A comma goes before every key except the first, so rows read [1001,"…",…,1002,…] with no
        // row brackets.
        out << (first ? "" : ",") << s.key;
        first = false;
        // This list must follow the order of the "columns" array, or values would land under the
        // wrong headers.
        for (const std::string_view value : {s.patient, s.patientId, s.date, s.modality,
                                             s.description, s.images, s.report, s.archive}) {
            out << ',';
            appendString(out, value);
        }
    }
    out << "]}";
    return out.str();
}

} // namespace sarnet::tools
