#pragma once

#include <memory>
#include <string>

#include "engine_frame/result_store.h"
#include "engines/definition/definition_engine.h"
#include "runner/engine_calls.h"

namespace varnook::runner {

// An engine definition file run in place of a plug-in: the definition engine and its result
// store, answering the four calls as a plug-in would. In a check (Varnook --check-engine)
// Search reads the first page only and notes what became of it (protocol/check_notes.h).
class DefinitionCall {
public:
    // Reads and checks the definition at `path` again (it may have changed since the host
    // listed it); nothing, with `error` set to its first problem, when it cannot run.
    static std::unique_ptr<DefinitionCall> load(const char* path, bool checkOnly,
                                                std::string& error);

    // A definition probe: reads and checks the definition at `path`, as load does, and gives
    // the answer for the host (protocol/definition_problems.h): kProbeBound, a space and
    // the keyword encoding's name when it is valid (and `valid` true), else every problem with
    // its line.
    static std::string probe(const char* path, bool& valid);

    // The calls refer to this object, which must outlive them.
    EngineCalls calls();

private:
    DefinitionCall(engines::EngineDefinition definition, bool checkOnly);
    std::int32_t search(const char* keyword);
    const char* text(std::int32_t index, std::int32_t which) const;

    engines::DefinitionEngine m_engine;
    frame::ResultStore m_store;
    bool m_checkOnly;
};

}  // namespace varnook::runner
