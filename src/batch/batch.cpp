#include "batch/batch.h"

#include "analysis/stress_check.h"
#include "batch/system_paper.h"
#include "format/blanks.h"
#include "format/italian_text.h"
#include "format/print_format.h"
#include "format/units.h"
#include "format/system_error.h"
#include "format/result_columns.h"
#include "report/booklet.h"
#include "table/case_table.h"
#include "table/csv.h"
#include "table/identifier_set.h"
#include "table/table_reading.h"
#include "commit/output_file.h"
#include "commit/removal.h"
#include "commit/table_lock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <filesystem>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace tbeam {

namespace {

using table::Columns;
using table::Record;

// The table as the summary names it: its file's name, no folders, which
// say nothing on paper of where the job was.
std::string table_name(const std::string& path)
{
    if (path == "-") return "(ingresso standard)";
    const std::string name = std::filesystem::path(path).filename().string();
    return name.empty() ? path : name;
}

// The cells of a row that could not be checked, for its summary line: a
// cell that reads as a number as the checked rows show theirs (the run's
// units, a decimal point, no grouping), so that no figure of a refused row
// is read in another unit or mark than the column's heading; any other
// cell as it was typed.
SummaryEntry refused_entry(const Columns& columns, const Record& row, const std::string& note, table::DecimalMark mark,
                           UnitSystem units)
{
    // The quantity of each required column after TRAVE, in the table's own
    // units where the heading names none.
    constexpr std::array<std::optional<Quantity>, table::required_columns.size()> quantities{
        std::nullopt,     Quantity::moment, Quantity::force,  Quantity::length, Quantity::length,
        Quantity::length, Quantity::length, Quantity::length, Quantity::area,   Quantity::area};
    SummaryEntry e;
    auto text_of = [&](std::optional<std::size_t> cell) {
        return cell && *cell < row.size() ? as_typed(row.utf8(*cell)) : std::string();
    };
    auto figure_of = [&](std::optional<std::size_t> cell, std::optional<Quantity> quantity, const Unit* unit) {
        const std::string typed = text_of(cell);
        const std::optional<double> value = typed.empty() ? std::nullopt : table::read_cell_double(typed, mark);
        if (!value || !std::isfinite(*value)) return typed;
        const double held = *value * (unit != nullptr ? unit->factor : 1.0);
        if (!(std::fabs(held) <= std::numeric_limits<float>::max())) return typed;
        const float shown = quantity ? in_system(static_cast<float>(held), *quantity, units) : static_cast<float>(held);
        return std::string(trimmed(free_format(shown)));
    };
    e.data[0] = text_of(columns.required(0));
    for (std::size_t i = 1; i < table::required_columns.size(); ++i) {
        e.data[i] = figure_of(columns.required(i), quantities[i], columns.unit(i));
    }
    e.data[10] = figure_of(columns.modular_ratio(), std::nullopt, nullptr);
    e.note = row.windows_1252 ? table::windows_1252_to_utf8(note) : note;
    e.note = as_typed(e.note);
    return e;
}

class Batch {
public:
    Batch(const BatchOptions& options, std::FILE* errors) : options_(options), errors_(errors) {}

    int run()
    {
        std::FILE* in = stdin;
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> owned(nullptr, std::fclose);
        if (options_.table != "-") {
            owned.reset(std::fopen(options_.table.c_str(), "rb"));
            if (!owned) return fail(options_.table, tbeam::system_error(errno));
            in = owned.get();
        }
        std::string error;
        // The results may go over a table of cases, and so may the booklet
        // by mistake: not while a tbeam or a spreadsheet holds it, and none
        // takes it until they are written.
        if (!lock_output(options_.output, output_lock_, error)) return fail(options_.output, error);
        if (!options_.booklet.empty() && !lock_output(options_.booklet, booklet_lock_, error)) return fail(options_.booklet, error);
        // A named temporary file is removed however the run ends.
        commit::removal::on_ending_signals();
        // The results and the booklet are written each on its own: one that
        // cannot be does not stop the other.
        if (!output_.open(options_.output, error)) say(options_.output, error);
        if (!options_.booklet.empty()) {
            if (booklet_file_.open(options_.booklet, error)) {
                booklet_.emplace(booklet_file_.stream(), system_paper(), table_name(options_.table), options_.heading);
                booklet_->set_foot({options_.date, options_.revision});
            } else {
                say(options_.booklet, error);
            }
        }

        // The table's decimal mark from its start, which is then read again
        // from memory: standard input is read once.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> resumed(table::read_start(in, start_), std::fclose);
        if (!resumed) return fail(options_.table, tbeam::system_error(errno));
        const table::MarkCensus census = table::decimal_mark_of(start_);
        // Both marks: one kind of cell or the other would be misread.
        if (census.mixed()) return fail(options_.table, census.conflict(), census.conflict_line());
        const table::DecimalMark mark = census.mark;
        // Room for every identifier from the start, judged from the first
        // lines and the file's size, so that none is moved as they come.
        struct stat status {};
        if (!start_.empty() && ::fstat(::fileno(in), &status) == 0 && S_ISREG(status.st_mode)) {
            const auto lines = static_cast<std::uint64_t>(std::count(start_.begin(), start_.end(), '\n') + 1);
            const auto rows = static_cast<std::uint64_t>(status.st_size) / start_.size() * lines;
            seen_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(rows, std::uint64_t{1} << 24)));
        }
        table::Reader reader(resumed.get());
        Record header;
        if (!reader.read_header(header)) {
            return fail(options_.table, reader.error().empty() ? "manca l'intestazione" : reader.error(), reader.error_line());
        }
        std::string missing;
        const auto columns = Columns::of(header, missing);
        if (!columns) return fail(options_.table, missing);
        table::Dialect dialect = reader.dialect();
        if (mark != table::DecimalMark::undecided) dialect.decimal = table::mark_char(mark);
        std::string conflict;
        // Materials on the command line that no method asks for: neither
        // the command line nor a VERIFICA column.
        if (!columns->request(0)) conflict = materials_without_method(options_.verification);
        std::optional<UnitSystem> units;
        if (conflict.empty()) units = results_system(options_.units, columns->result_system(), columns->unit(1), conflict);
        if (!units) {
            // The command line against the table: nothing written.
            std::fprintf(errors_, "tbeam: %s\n", conflict.c_str());
            output_.abandon();
            booklet_file_.abandon();
            return 2;
        }
        dialect.units = *units;
        if (booklet_) booklet_->set_units(*units);

        // A verification asked on the command line or by the table's own
        // columns adds its columns; without one every byte is as before.
        groups_ = table::verification_groups(options_.verification, *columns, start_);
        const bool verifying = groups_.any();
        if (booklet_) booklet_->set_verification(verifying);
        std::FILE* out = output_.stream();
        if (dialect.byte_order_mark) std::fputs("\xef\xbb\xbf", out);
        table::output_header(*columns, header, dialect, groups_, line_);
        write_line(line_, dialect);

        bool refused = false;
        for (Record row; reader.next(row);) {
            const std::string_view identifier = table::row_identifier(row, columns->required(0), decoded_);
            const std::size_t hash = seen_.prefetch(identifier);
            table::Case c = table::read_case(*columns, row, mark);
            if (c.blank) {
                // A template row: carried through, no beam.
                table::output_row(*columns, row, nullptr, nullptr, {}, dialect, groups_, line_);
                write_line(line_, dialect);
                continue;
            }
            // One beam a row: a later row of an identifier already seen is
            // refused, as the interactive program refuses such a table.
            std::uint32_t first = 0;
            if (!identifier.empty() && !seen_.insert_hashed(identifier, hash, static_cast<std::uint32_t>(row.line), first) && c.note.empty()) {
                c.note = "TRAVE gia' alla riga " + std::to_string(first);
            }
            // A section that cannot stand gets no figures: refused, said why.
            if (c.note.empty()) c.note = impossible_section(c.record);
            StressResults results;
            if (c.note.empty()) {
                results = check(c.record);
                // The row's own method and materials over the command line's;
                // with neither, no row can ask for one.
                if (verifying) c.note = judge_row(c.record, results);
            }
            if (c.note.empty()) {
                const Assessment* assessment = verifying ? &assessment_ : nullptr;
                table::output_row(*columns, row, &results, assessment, case_remark(c.record, assessment), dialect, groups_, line_, &steady_);
                write_line(line_, dialect);
                if (booklet_) booklet_->add_checked(c.record, results, verifying ? assessment_ : Assessment{});
            } else {
                refused = true;
                const std::string shown = row.windows_1252 ? table::windows_1252_to_utf8(c.note) : c.note;
                std::fprintf(errors_, "tbeam: %s:%ld: %s\n", options_.table.c_str(), row.line, shown.c_str());
                table::output_row(*columns, row, nullptr, nullptr, c.note, dialect, groups_, line_);
                write_line(line_, dialect);
                if (booklet_) booklet_->add_refused(refused_entry(*columns, row, c.note, mark, *units));
            }
        }
        if (!reader.error().empty()) return fail(options_.table, reader.error(), reader.error_line());

        if (booklet_ && !booklet_->finish()) {
            say(options_.booklet, "non scritto per intero");
            booklet_file_.abandon();
            booklet_.reset();
        }
        if (output_.stream() != nullptr && !output_.commit(error)) say(options_.output, error);
        if (booklet_ && !booklet_file_.commit(error)) say(options_.booklet, error);
        return refused || unwritten_ ? 1 : 0;
    }

private:
    // A row's verification into `assessment_`, its names resolved again
    // only when they differ from the row before's (a building's rows mostly
    // share them); the reason it cannot be applied, or nothing.
    std::string judge_row(const CaseRecord& record, const StressResults& results)
    {
        VerificationRequest request = merged(record.verification(), options_.verification);
        if (!planned_once_ || request != last_request_) {
            plan_ = plan_of(request);
            last_request_ = std::move(request);
            planned_once_ = true;
        }
        assess_case(plan_, record, results, assessment_);
        if (!assessment_.judgement) return assessment_.reason;
        // A method whose columns the header does not have (named first past
        // the rows the header was made from) would lose its figures.
        if (std::string unwritable = table::unwritable_method(assessment_, groups_); !unwritable.empty()) return unwritable;
        return {};
    }

    // The table lock on an output file, when it is a file, and the file
    // one that a new one may replace. False when another holds it, or when
    // a new file would split it from its other names: a lock that cannot be
    // made at all means a file that cannot be written, which its opening
    // says.
    static bool lock_output(const std::string& path, std::unique_ptr<commit::TableLock>& lock, std::string& error)
    {
        if (path == "-") return true;
        const auto target = commit::resolve(path, error);
        if (!target) return true;
        struct stat status;
        if (::stat(target->path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return true;
        bool held = false;
        lock = commit::TableLock::take(*target, error, &held);
        if (lock == nullptr && held) return false;
        error = commit::why_not_replaceable(*target);
        return error.empty();
    }

    void write_line(std::string& line, const table::Dialect& dialect)
    {
        line += dialect.line_end;
        if (output_.stream() != nullptr) std::fwrite(line.data(), 1, line.size(), output_.stream());
    }

    // A file that could not be written, said; the run goes on with the other.
    void say(const std::string& file, const std::string& reason)
    {
        std::fprintf(errors_, "tbeam: %s: %s\n", file.c_str(), reason.c_str());
        unwritten_ = true;
    }

    // The message, and nothing left half written.
    int fail(const std::string& file, const std::string& reason, long line = 0)
    {
        if (line > 0) {
            std::fprintf(errors_, "tbeam: %s:%ld: %s\n", file.c_str(), line, reason.c_str());
        } else {
            std::fprintf(errors_, "tbeam: %s: %s\n", file.c_str(), reason.c_str());
        }
        output_.abandon();
        booklet_file_.abandon();
        return 1;
    }

    const BatchOptions& options_;
    std::FILE* errors_;
    std::unique_ptr<commit::TableLock> output_lock_;
    std::unique_ptr<commit::TableLock> booklet_lock_;
    bool unwritten_ = false;
    commit::OutputFile output_;
    commit::OutputFile booklet_file_;
    std::optional<Booklet> booklet_;
    VerificationRequest last_request_;
    Plan plan_;
    Assessment assessment_;
    bool planned_once_ = false;
    VerificationGroups groups_;     // the verification's columns the results have
    // Each row's, its storage kept from row to row.
    std::string line_;
    table::SteadyCells steady_;
    // The table's first bytes, read ahead for its decimal mark.
    std::string start_;
    // Every identifier seen, with the line of its row.
    table::IdentifierSet seen_;
    std::string decoded_;
};

}  // namespace

std::string clashing_files(const BatchOptions& options)
{
    if (options.booklet.empty()) return {};
    constexpr std::string_view same_output = "-o e --pdf sono lo stesso file";
    if (options.booklet == "-") return options.output == "-" ? std::string(same_output) : std::string();
    std::string error;
    const auto booklet = commit::resolve(options.booklet, error);
    // A path that leads nowhere is said by the opening of its file.
    if (!booklet) return {};
    auto same = [&](const std::string& path) {
        if (path == "-") return false;
        const auto other = commit::resolve(path, error);
        return other && commit::same_file(*booklet, *other);
    };
    if (same(options.output)) return std::string(same_output);
    if (same(options.table)) return "--pdf e' la tabella letta";
    return {};
}

int run_batch(const BatchOptions& options, std::FILE* errors) { return Batch(options, errors).run(); }

}  // namespace tbeam
