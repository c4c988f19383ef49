#pragma once

namespace th {

// Editor marker: show the marked field read-only. The running game ignores it.
struct QlReadOnlyAttribute {};

} // namespace th
