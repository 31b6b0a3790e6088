// Placeholder until the version reader lands.
