/*
 * Keeps three process-wide values in one function-local static, created on first use; the setters
 * normalise their input, so the getters need no checks.
 */
#include "engine/render/QualitySettings.h"

namespace engine {

namespace {
struct Quality {
    int antiAliasing = 0;
    int vSyncCount = 1;
    int targetFrameRate = -1;
};
Quality& quality() {
    static Quality q;
    return q;
}
}  // namespace

int QualitySettings::antiAliasing() { return quality().antiAliasing; }
void QualitySettings::setAntiAliasing(int samples) {
    // Tested from the highest count down: 5 gives 4, 1 gives 0 and 100 gives 8.
    quality().antiAliasing = samples >= 8 ? 8 : samples >= 4 ? 4 : samples >= 2 ? 2 : 0;
}
int QualitySettings::vSyncCount() { return quality().vSyncCount; }
void QualitySettings::setVSyncCount(int count) { quality().vSyncCount = count < 0 ? 0 : count; }
int QualitySettings::targetFrameRate() { return quality().targetFrameRate; }
void QualitySettings::setTargetFrameRate(int fps) { quality().targetFrameRate = fps < 1 ? -1 : fps; }
void QualitySettings::reset() { quality() = Quality{}; }

}  // namespace engine
