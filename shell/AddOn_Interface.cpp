// The add-on's one exported entry, which the host finds as kNewPluginSymbol.
#include <new>

#include "shell/SpectrumPlugin.h"

extern "C" __attribute__((visibility("default"))) VisualizationPlugin* NewPlugin(
    PluginConstructorStruct* info) {
    if (!info) return nullptr;
    info->status = 1;
    return new (std::nothrow) SpectrumPlugin(info);
}
