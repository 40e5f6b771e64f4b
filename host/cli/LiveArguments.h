// The options of LiveOptions as the command line of play or listen gave them.
#pragma once

#include "host/cli/CommandLine.h"
#include "host/live/LiveStart.h"

namespace host {

inline LiveOptions LiveOptionsOf(const CommandLine& line) {
    return {line.Text(OptionId::SettingsDir),
            line.Text(OptionId::Plugin),
            line.Integer(OptionId::Zoom).value_or(1),
            {line.Text(OptionId::Settings), line.Texts(OptionId::Set)},
            line.Has(OptionId::Verbose)};
}

}  // namespace host
