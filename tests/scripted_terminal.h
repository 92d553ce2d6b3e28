// A keyboard that types a script, and a printer that keeps every job, so
// the whole dialogue runs in memory.
#pragma once

#include "page_content.h"

#include "dialogue/key_decoder.h"
#include "dialogue/screen.h"
#include "dialogue/interfaces/terminal.h"
#include "dialogue/interfaces/printer.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tbeam::testing {

// All the keys of `bytes`, as if nothing more followed them.
inline std::vector<Key> decode_keys(std::string_view bytes)
{
    KeyDecoder decoder;
    std::vector<Key> keys;
    decoder.feed(bytes, keys);
    decoder.expire(keys);
    return keys;
}

class ScriptedTerminal : public Terminal {
public:
    // Raw bytes are read in this character set, as the real terminal reads
    // the locale's.
    explicit ScriptedTerminal(Charset charset = Charset::utf8) : decoder_(charset) {}

    // Each line is typed, then Enter. "\b" types Backspace, "\x04" Ctrl-D.
    ScriptedTerminal& type(std::string_view line)
    {
        press(line);
        keys_.push_back({KeyKind::enter, 0});
        return *this;
    }
    // Keys without the Enter.
    ScriptedTerminal& press(std::string_view line)
    {
        for (char c : line) {
            if (c == '\b') {
                keys_.push_back({KeyKind::backspace, 0});
            } else if (c == '\x04') {
                keys_.push_back({KeyKind::end_of_file, 0});
            } else if (c >= 32 && c <= 126) {
                keys_.push_back({KeyKind::character, c});
            } else {
                keys_.push_back({KeyKind::other, c});
            }
        }
        return *this;
    }
    // Raw bytes as a keyboard sends them (escape sequences, UTF-8, ...),
    // in one read; the escape delay passes after them.
    ScriptedTerminal& bytes(std::string_view raw)
    {
        std::vector<Key> keys;
        decoder_.feed(raw, keys);
        decoder_.expire(keys);
        for (const Key& k : keys) keys_.push_back(k);
        return *this;
    }
    ScriptedTerminal& lines(std::initializer_list<std::string_view> all)
    {
        for (auto line : all) type(line);
        return *this;
    }
    ScriptedTerminal& key(Key k)
    {
        keys_.push_back(k);
        return *this;
    }
    // Something the world does when the keyboard is next read, before the
    // keys that follow: a table changed, a look at the screen.
    ScriptedTerminal& then(std::function<void()> action)
    {
        actions_[keys_read_ + keys_.size()].push_back(std::move(action));
        return *this;
    }

    Key read_key(const Screen& screen) override
    {
        last_seen_ = screen;
        if (const auto due = actions_.find(keys_read_); due != actions_.end()) {
            auto actions = std::move(due->second);
            actions_.erase(due);
            for (auto& action : actions) action();
        }
        if (keys_.empty()) return {KeyKind::closed, 0};
        const Key k = keys_.front();
        keys_.pop_front();
        ++keys_read_;
        return k;
    }
    void bell() override { ++bells_; }
    void show(const Screen& screen) override { shown_.push_back(screen); }
    void pause(const Screen& screen, std::chrono::milliseconds length) override
    {
        pauses_.push_back({screen.row_text(23), length});
    }

    int bells() const { return bells_; }
    bool script_done() const { return keys_.empty(); }
    std::size_t keys_left() const { return keys_.size(); }
    // The screen as it stood when the keyboard was last read.
    const Screen& last_seen() const { return last_seen_; }
    const std::vector<std::pair<std::string, std::chrono::milliseconds>>& pauses() const { return pauses_; }
    // The screens shown at once, in order.
    const std::vector<Screen>& shown() const { return shown_; }

private:
    KeyDecoder decoder_;
    std::deque<Key> keys_;
    std::size_t keys_read_ = 0;
    // Before the key of that index is read.
    std::map<std::size_t, std::vector<std::function<void()>>> actions_;
    int bells_ = 0;
    Screen last_seen_;
    std::vector<std::pair<std::string, std::chrono::milliseconds>> pauses_;
    std::vector<Screen> shown_;
};

class RecordingPrinter : public Printer {
public:
    bool print(const PrintJob& job) override
    {
        if (refusals > 0) {
            --refusals;
            return false;
        }
        jobs.emplace_back(job.name, job.raw);
        // Inflated, so that tests read the page's operators as text.
        pages.push_back(job.page ? inflated(job.page(Paper::a4)) : std::string());
        return true;
    }
    std::string notice() const override { return notice_text; }
    std::string notice_text;  // what a taken job has to say
    int refusals = 0;  // how many jobs to refuse before taking any
    std::vector<std::pair<std::string, std::string>> jobs;
    std::vector<std::string> pages;  // each job's page, on A4
};

}  // namespace tbeam::testing
