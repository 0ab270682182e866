// What a site runs, by its agent's `runs` words, compared exactly; no list runs nothing.
#pragma once

#include <algorithm>
#include <string_view>

#include "contracts/api/AgentSpec.h"

namespace duvran::contracts {

struct AgentRuns {
    static bool RunsIntegrations(const AgentSpec& agent) { return Holds(agent, "integrations"); }
    static bool RunsGateway(const AgentSpec& agent) { return Holds(agent, "gateway"); }

  private:
    static bool Holds(const AgentSpec& agent, std::string_view word) {
        return agent.runs && std::find(agent.runs->begin(), agent.runs->end(), word) != agent.runs->end();
    }
};

}  // namespace duvran::contracts
