// Shared test harness; grows with the runner.
