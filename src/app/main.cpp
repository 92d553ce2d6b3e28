// tbeam: the stresses of a reinforced-concrete T-beam section. The command
// line picks the form (the screen, the screen on a table of cases, the
// batch mode, --help, --version); this file wires each form's parts: the
// terminal, the spooler, the table, the dialogue.
#include "app/command_line.h"
#include "format/print_format.h"
#include "batch/batch.h"
#include "commit/removal.h"
#include "format/system_error.h"
#include "terminal/curses_terminal.h"
#include "terminal/terminal_signals.h"
#include "dialogue/dialogue.h"
#include "report/cups/cups_printer.h"
#include "table/table_file.h"
#include "version.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

// After the forms, which every usage message shows too.
constexpr const char* help_body =
    "Verifica a flessione retta e taglio di una sezione di trave a T in cemento\n"
    "armato (tensioni ammissibili, coefficiente di omogeneizzazione n = 15).\n"
    "Si usa dalla tastiera, in un terminale di almeno 80 colonne e 24 righe.\n"
    "Unita': kg e cm (o SI con --unita SI); il momento si scrive in kgm.\n"
    "Nel menu: il numero della grandezza da cambiare, 11 stampa, 12 nuovo caso,\n"
    "13 uscita. La stampa va alla stampante predefinita di CUPS: una coda grezza\n"
    "(stampante ad aghi) riceve i codici Epson, ogni altra coda una pagina PDF.\n"
    "Con TABELLA (un file CSV dei casi, creato se manca) ogni caso si conserva\n"
    "nella sua riga dopo ogni modifica e si riapre scrivendo il suo identificativo;\n"
    "la voce 9 lo copia sotto un nuovo identificativo. Chiudere prima la tabella\n"
    "nel foglio di calcolo. Poi --batch TABELLA --pdf ne stampa il fascicolo.\n"
    "\n"
    "--batch TABELLA  verifica ogni riga di una tabella CSV (- per lo standard\n"
    "                 input; ; e virgola decimale, oppure , e punto) con le colonne\n"
    "                 TRAVE Mf T h h' b B d Af' Af, e facoltative n e TITOLO;\n"
    "                 scrive la tabella dei risultati sullo standard output.\n"
    "-o RISULTATI     la scrive invece nel file RISULTATI, intero o per niente.\n"
    "--pdf FASCICOLO  scrive anche il fascicolo di calcolo: il riepilogo, poi\n"
    "                 la pagina di ogni caso verificato.\n"
    "--intestazione TESTO  in cima a ogni pagina stampata e del fascicolo\n"
    "                 (l'edificio, il progettista): con ogni forma.\n"
    "--data GG/MM/AAAA, --revisione TESTO  al piede di ogni pagina, dopo la\n"
    "                 versione e il numero (senza --data, la data di oggi).\n"
    "--unita kg|SI    le unita' dei risultati: kg, kgm e kg/cm2, oppure kN, kNm e\n"
    "                 N/mm2 (le lunghezze in cm); senza, come dicono le colonne\n"
    "                 della tabella (Mf [kNm]: SI). Colonne con unita': Mf [kNm],\n"
    "                 T [kN], h [mm], Af [mm2]...; 1 kg = 9,80665 N.\n"
    "--verifica TA|SLE-RARA|SLE-QP|SLU --cls CLASSE --acciaio ACCIAIO  giudica\n"
    "                 i valori: limiti o resistenze, utilizzo ed esito (man tbeam,\n"
    "                 METODO); le colonne VERIFICA, CLS, ACCIAIO di una riga\n"
    "                 vincono; SLU giudica MEd [kNm], VEd [kN], Asw e s della riga.\n"
    "                 Piu' metodi uniti da + (NTC: SLU+SLE-RARA+SLE-QP), ciascuno\n"
    "                 sul suo momento: Mrara, Mqp [kNm], altrimenti Mf.\n"
    "Uscita: 0 ogni riga controllata e ogni caso salvato, 1 righe rifiutate, un\n"
    "caso non salvato o errori di file, 2 uso errato.\n";

// The date of the pages' foot: the one asked, else today's.
std::string foot_date(const tbeam::app::CommandLine& line) { return line.date.empty() ? tbeam::today() : line.date; }

int usage_error(const tbeam::app::UsageError& wrong)
{
    if (!wrong.reason.empty()) {
        std::fprintf(stderr, "tbeam: %s\n%s", wrong.reason.c_str(), tbeam::app::usage_lines);
    } else if (wrong.table_missing) {
        std::fprintf(stderr, "tbeam: manca la TABELLA dopo %s\n%s", wrong.argument.c_str(), tbeam::app::usage_lines);
    } else if (wrong.kind == tbeam::app::UsageError::Kind::value_missing) {
        std::fprintf(stderr, "tbeam: manca il valore dopo %s\n%s", wrong.argument.c_str(), tbeam::app::usage_lines);
    } else if (wrong.kind == tbeam::app::UsageError::Kind::repeated) {
        std::fprintf(stderr, "tbeam: %s ripetuto\n%s", wrong.argument.c_str(), tbeam::app::usage_lines);
    } else {
        // An empty argument is named as the shell would write it.
        std::fprintf(stderr, "tbeam: argomento non previsto: %s\n%s", wrong.argument.empty() ? "''" : wrong.argument.c_str(),
                     tbeam::app::usage_lines);
    }
    return 2;
}

// --help and --version: an answer that could not be written is a failure.
int answer(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno;
        std::fprintf(stderr, "tbeam: impossibile scrivere la risposta: %s\n", tbeam::system_error(error).c_str());
        return 1;
    }
    return 0;
}

// A case the table could not take, said once the screen is given back,
// however the program ends.
void name_unsaved(const std::string& table, const std::vector<tbeam::Dialogue::Unsaved>& unsaved)
{
    for (const auto& [identifier, reason] : unsaved) {
        std::fprintf(stderr, "tbeam: %s: la trave %s non e' stata salvata: %s\n", table.c_str(), identifier.c_str(), reason.c_str());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const auto parsed = tbeam::app::parse_command_line(std::vector<std::string_view>(argv + 1, argv + argc));
    if (const auto* wrong = std::get_if<tbeam::app::UsageError>(&parsed)) return usage_error(*wrong);
    const auto& line = std::get<tbeam::app::CommandLine>(parsed);
    switch (line.form) {
    case tbeam::app::Form::help: return answer(std::string(tbeam::app::usage_lines) + help_body);
    case tbeam::app::Form::version: return answer(std::string("tbeam ") + tbeam::version + "\n");
    case tbeam::app::Form::batch: {
        const tbeam::BatchOptions options{line.table,   line.output, line.booklet, line.heading, {line.method, line.concrete, line.steel},
                                          tbeam::system_named(line.units), foot_date(line), line.revision};
        if (std::string clash = tbeam::clashing_files(options); !clash.empty()) {
            tbeam::app::UsageError wrong;
            wrong.reason = std::move(clash);
            return usage_error(wrong);
        }
        // Numbers are read and written with the point whatever the locale:
        // nothing of it is taken here.
        return tbeam::run_batch(options, stderr);
    }
    case tbeam::app::Form::screen:
    case tbeam::app::Form::table: break;
    }

    // The table is locked and checked before the screen is taken.
    std::unique_ptr<tbeam::table::TableFile> table;
    if (line.form == tbeam::app::Form::table) {
        std::string problem;
        table = tbeam::table::TableFile::open(line.table, problem);
        if (!table) {
            std::fprintf(stderr, "tbeam: %s\n", problem.c_str());
            return 1;
        }
        table->set_verification({line.method, line.concrete, line.steel});
        std::string conflict;
        if (!table->asks_method()) conflict = tbeam::materials_without_method({line.method, line.concrete, line.steel});
        if (!conflict.empty() || !table->choose_units(tbeam::system_named(line.units), conflict)) {
            tbeam::app::UsageError wrong;
            wrong.reason = conflict;
            return usage_error(wrong);
        }
    }

    // The keyboard's character set; numbers are read and written with the
    // point whatever the locale, so nothing else of it is taken.
    std::setlocale(LC_CTYPE, "");
    tbeam::CursesTerminal terminal;
    if (const auto problem = terminal.open()) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    tbeam::terminal_signals::on_crash_also(tbeam::commit::removal::remove_now);
    std::set_terminate([] {
        tbeam::CursesTerminal::close();
        tbeam::commit::removal::remove_now();
        std::fputs("tbeam: errore interno\n", stderr);
        std::abort();
    });

    // A signal ends a print's wait as it ends the keyboard's.
    tbeam::CupsPrinter printer(tbeam::CursesTerminal::signal_pending);
    tbeam::Screen screen;
    tbeam::Dialogue dialogue(screen, terminal, printer, std::chrono::milliseconds(1000), table.get());
    dialogue.set_page_heading(line.heading);
    dialogue.set_page_foot({foot_date(line), line.revision});
    dialogue.set_verification({line.method, line.concrete, line.steel});
    // The screen in the table's units, or in those asked for.
    dialogue.set_units(table ? table->units() : tbeam::system_named(line.units).value_or(tbeam::UnitSystem::kg));
    try {
        dialogue.run();
    } catch (const tbeam::Interrupted& interrupted) {
        tbeam::CursesTerminal::close();
        name_unsaved(line.table, dialogue.unsaved());
        // The locks go before the signal ends the program.
        table.reset();
        std::signal(interrupted.signal, SIG_DFL);
        std::raise(interrupted.signal);
        return 128 + interrupted.signal;
    } catch (const std::exception& e) {
        tbeam::CursesTerminal::close();
        std::fprintf(stderr, "tbeam: %s\n", e.what());
        return 1;
    }
    tbeam::CursesTerminal::close();
    name_unsaved(line.table, dialogue.unsaved());
    return dialogue.unsaved().empty() ? 0 : 1;
}
