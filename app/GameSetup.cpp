/*
 * Defines the game's command-line options and wires them into the engine. SetUpGame first refuses
 * options that cannot work, then adds the level scenes and wraps the engine's current input source
 * in a recorder or an autoplayer. Both receive the same handler, which prints each finished level
 * and rewrites the report. The context's levelBindings are passed on here, so they have to be set
 * before the call.
 */
#include "app/GameSetup.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/DebugLog.h"
#include "game/Autoplayer.h"
#include "game/LevelRecorder.h"
#include "game/Levels.h"

namespace App {

void AddGameOptions(CLI::App& cli, GameOptions& options) {
    cli.add_option("--autoplay", options.autoplay,
                   "Press for the player: quality:<q>, time:<seconds after aiming starts> or never; "
                   "a comma-separated list gives one plan per level, the last repeating (default: none, "
                   "you press)")
        ->check([](const std::string& text) -> std::string {
            // Parsed only to test the text, and the result is dropped; SetUpGame parses it again.
            // CLI11 takes an empty string as valid and any other as the error message.
            try {
                Game::AutoplayPlan::ParseList(text);
                return {};
            } catch (const std::invalid_argument& e) {
                return e.what();
            }
        });
    cli.add_option("--levels", options.levels, "Quit after this many finished levels (default: play on)")
        ->check(AboveZero);
    cli.add_option("--report", options.report,
                   "Write the finished levels as JSON to this file (default: none)");
}

void SetUpGame(RunContext& context, const GameOptions& options) {
    // With levels at 0 the run has no end to reach, so this combination is let through.
    if (context.headless && options.levels > 0 && options.autoplay.empty())
        throw std::invalid_argument(
            "--levels in a headless run needs --autoplay: with nobody to press, the "
            "first end screen would never be left");
    // Opening the file now reveals a bad path at the start instead of after the first level. It
    // also empties an existing report, even if no level is finished later.
    if (!options.report.empty() && !std::ofstream(options.report, std::ios::trunc))
        throw std::runtime_error("--report: cannot write the level report to '" + options.report.string() +
                                 "': " + std::strerror(errno));
    Game::AddLevelScenes(context.engine, context.levelBindings);

    // Shared because the handler is stored as a copyable function: its copies must all add to the
    // same list.
    auto reports = std::make_shared<std::vector<Game::LevelReport>>();
    auto onLevelFinished = [reports, sections = context.reportSections,
                            path = options.report](const Game::LevelReport& report) {
        std::cout << Game::FormatLine(report) << std::endl;
        reports->push_back(report);
        if (path.empty()) return;
        // The whole list is written each time, so after the third level the file holds three
        // reports. The other sections are read at this moment.
        nlohmann::json json = Game::ToJson(*reports);
        sections->AddTo(json);
        std::ofstream file(path, std::ios::trunc);
        file << json.dump(2) << '\n';
        if (!file) Tessel::Debug::LogError("Could not write the level report to " + path.string());
    };
    if (options.autoplay.empty()) {
        // A person plays: their levels are reported all the same.
        auto recorder = std::make_shared<Game::LevelRecorder>(options.levels, onLevelFinished);
        // The current source is fetched first and wrapped, so the player's input still reaches the
        // game through the recorder.
        context.engine.SetInputSource(
            std::make_shared<Game::RecordedInput>(context.engine.GetInputSource(), std::move(recorder)));
        return;
    }
    Game::AutoplayOptions autoplay;
    autoplay.plans = Game::AutoplayPlan::ParseList(options.autoplay);
    autoplay.levels = options.levels;
    // The autoplayer also receives the engine's previous input source, and it replaces that source
    // in the engine.
    context.engine.SetInputSource(
        std::make_shared<Game::Autoplayer>(autoplay, onLevelFinished, context.engine.GetInputSource()));
}

}  // namespace App
