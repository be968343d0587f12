package ru.korvel;

import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.CountDownLatch;
import ru.korvel.io.TokenFile;

/** A program that uses brisel and then ends in the way that its argument names. */
public final class Ending {
  private Ending() {}

  public static void main(String[] arguments) throws Exception {
    switch (arguments[0]) {
      case "ReturnFromMain" -> use();
      case "SystemExit" -> {
        use();
        System.exit(0);
      }
      case "ExitWhileBusy" -> exitWhileBusy();
      case "UnloadAndReload" -> {
        useInOwnLoader();
        awaitUnload();
        use();
      }
      default -> throw new IllegalArgumentException(arguments[0]);
    }
  }

  /** The failing call leaves the thread with an error state. */
  private static void use() {
    if (!new TokenFile("/").isDirectory() || new TokenFile("/dev/null").list() != null) {
      throw new AssertionError();
    }
  }

  private static void exitWhileBusy() throws InterruptedException {
    int threads = 4;
    CountDownLatch busy = new CountDownLatch(threads);
    Runnable work = () -> {
      use();
      busy.countDown();
      while (true) {
        new TokenFile("/").list();
      }
    };
    for (int i = 0; i < threads; i++) {
      new Thread(work).start();
    }
    busy.await();
    System.exit(0);
  }

  private static void useInOwnLoader() throws Exception {
    URL jar = TokenFile.class.getProtectionDomain().getCodeSource().getLocation();
    try (URLClassLoader loader = new URLClassLoader(new URL[] {jar}, null)) {
      Class<?> type = loader.loadClass(TokenFile.class.getName());
      type.getMethod("list").invoke(type.getConstructor(String.class).newInstance("/dev/null"));
      if (!isLoaded()) {
        throw new AssertionError();
      }
    }
  }

  /** The JVM unloads a native library when it collects the class loader. */
  private static void awaitUnload() throws Exception {
    for (int attempt = 0; isLoaded(); attempt++) {
      if (attempt == 600) {
        throw new AssertionError("brisel stays loaded");
      }
      System.gc();
      Thread.sleep(100);
    }
  }

  private static boolean isLoaded() throws Exception {
    return Files.readString(Path.of("/proc/self/maps")).contains("libbrisel.so");
  }
}
