package ru.korvel;

import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.CountDownLatch;
import ru.korvel.crypto.rand.TrueRandomNumberGenerator;
import ru.korvel.io.TokenFile;

/** A program that uses the library named first, and then ends in the way named second. */
public final class Ending {
  private static String library;

  private Ending() {}

  public static void main(String[] arguments) throws Exception {
    library = arguments[0];
    if (isQuenta()) {
      Probe.setCard(0, 0);
    }
    // Not arrow labels: clang-format 14 misreads them, and indents the rest of the file one step too deep.
    switch (arguments[1]) {
      case "ReturnFromMain": use(); break;
      case "SystemExit":
        use();
        System.exit(0);
        break;
      case "ExitWhileBusy": exitWhileBusy(); break;
      case "UnloadAndReload":
        useInOwnLoader();
        awaitUnload();
        use();
        break;
      default: throw new IllegalArgumentException(arguments[1]);
    }
  }

  private static boolean isQuenta() {
    return library.equals("quenta");
  }

  private static boolean goodCall() {
    return isQuenta() ? new TrueRandomNumberGenerator().nextBytes(new byte[4096])
                      : new TokenFile("/").list() != null;
  }

  private static boolean badCall() {
    return isQuenta() ? new TrueRandomNumberGenerator().nextBytes(null)
                      : new TokenFile("/dev/null").list() != null;
  }

  /** The failing call leaves the thread with an error state. */
  private static void use() {
    if (!goodCall() || badCall()) {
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
        goodCall();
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
      if (isQuenta()) {
        Class<?> type = loader.loadClass(TrueRandomNumberGenerator.class.getName());
        type.getMethod("nextBytes", byte[].class).invoke(type.getConstructor().newInstance(), (Object) null);
      } else {
        Class<?> type = loader.loadClass(TokenFile.class.getName());
        type.getMethod("list").invoke(type.getConstructor(String.class).newInstance("/dev/null"));
      }
      if (!isLoaded()) {
        throw new AssertionError();
      }
    }
  }

  /** The JVM unloads a native library when it collects the class loader. */
  private static void awaitUnload() throws Exception {
    for (int attempt = 0; isLoaded(); attempt++) {
      if (attempt == 600) {
        throw new AssertionError(library + " stays loaded");
      }
      System.gc();
      Thread.sleep(100);
    }
  }

  private static boolean isLoaded() throws Exception {
    return Files.readString(Path.of("/proc/self/maps")).contains("lib" + library + ".so");
  }
}
