package ru.korvel;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;

/** Tests that each have a new directory, removed with all in it when the test ends. */
public abstract class InScratchDirectory {
  /** The test's directory; it exists before the class's own set-up runs. */
  protected Path directory;

  @BeforeEach
  protected final void makeScratchDirectory() throws IOException {
    directory = Files.createTempDirectory("tarnwell-");
  }

  @AfterEach
  protected final void removeScratchDirectory() {
    Probe.removeTree(directory.toString());
  }
}
