package ru.korvel;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.Test;

/**
 * The key cache empties the thread's error state, except when it has removed a key: after a failed signature
 * the caller must still read the token's answer, to know whether to open the key anew.
 */
class KeyCacheErrorsTest {
  private record Row(String operation, String path, boolean kept) {}

  @Test
  void onlyARemovalThatSucceedsKeepsTheErrors() {
    // In order: each row finds the cache as the rows before have left it.
    Row[] rows = {
        new Row("get", "key", false),
        new Row("remove", "key", true),
        new Row("put", "key", false),
        new Row("get", "key", false),
        new Row("remove", "key", true),
        new Row("put nothing", "key", false),
        new Row("get", null, false),
        new Row("remove", null, false),
    };
    for (Row row : rows) {
      assertEquals(row.kept(), Probe.keptErrorsOfCache(row.operation(), row.path()),
          row.operation() + " " + row.path());
    }
  }
}
