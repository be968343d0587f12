package ru.korvel.crypto.pkcs11;

import static java.nio.charset.StandardCharsets.UTF_8;
import static java.util.concurrent.TimeUnit.SECONDS;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.bouncycastle.util.Arrays;
import org.junit.jupiter.api.Test;
import ru.korvel.BouncyCastle;
import ru.korvel.Token;

/** Threads that sign with one key while they make keys of their own, on the token's stand-in. */
class ThreadsTest {
  private static final byte[] MESSAGE = "abc".getBytes(UTF_8);
  private static final String SHARED = Token.path("shared");
  private static final int THREADS = 6;
  private static final int ROUNDS = 3;
  private static final int SIGNATURES = 8;
  private static final String[][] ALGORITHMS = {
      {"ECGOST3410", "CP-A"},
      {"GOSTR3410-2012-256", "TC26-GOSTR3410-2012-256-A"},
      {"GOSTR3410-2012-512", "GOSTR3410-2012-512-A"},
  };

  /** A signature and the public key that should verify it. */
  private record Signed(byte[] publicKeyInfo, byte[] signature) {}

  /** Belongs to one thread, and tells of a PIN request on another thread or outside its own calls. */
  private static class Caller extends PKCS11Wrapper {
    static final List<String> strayRequests = Collections.synchronizedList(new ArrayList<>());
    static final List<Integer> errors = Collections.synchronizedList(new ArrayList<>());
    static int requests;

    private final Thread owner = Thread.currentThread();
    private boolean calling;

    @Override
    protected char[] callback() {
      synchronized (Caller.class) {
        requests++;
      }
      if (Thread.currentThread() != owner || !calling) {
        strayRequests.add(owner.getName() + "'s object asked on " + Thread.currentThread().getName());
      }
      return Token.PIN.toCharArray();
    }

    @Override
    protected void setError(int value) {
      super.setError(value);
      errors.add(value);
    }

    Signed sign(String path, byte[] publicKeyInfo) {
      calling = true;
      byte[] signature = nativeSign(path, Arrays.reverse(BouncyCastle.hash(publicKeyInfo, MESSAGE)));
      calling = false;
      return new Signed(publicKeyInfo, signature);
    }

    byte[] generate(String path, String[] algorithm) {
      calling = true;
      byte[] publicKeyInfo = nativeGenerateKeyPair(path, algorithm[0], algorithm[1]);
      calling = false;
      return publicKeyInfo;
    }
  }

  @Test
  void everySignatureVerifiesAndEachPinRequestGoesToItsOwnCall() throws Exception {
    Token.reset();
    Token.Answer answer = Token.answers().get(1);
    byte[] shared = answer.bytes("public_key_info");
    Token.importKeyPair("shared", answer);

    List<Signed> signed = Collections.synchronizedList(new ArrayList<>());
    // Each round ends with both keys open. Then taking the token out and putting it back ends the login, and
    // the next round asks for the PIN through the open key, on one of the threads, which all stay alive.
    CyclicBarrier generated = new CyclicBarrier(THREADS);
    CyclicBarrier reinserted = new CyclicBarrier(THREADS, () -> {
      Token.remove();
      Token.insert();
    });
    List<Callable<Void>> work = new ArrayList<>();
    for (int t = 0; t < THREADS; t++) {
      String own = Token.path("thread " + t);
      String[] algorithm = ALGORITHMS[t % ALGORITHMS.length];
      work.add(() -> {
        Caller caller = new Caller();
        try {
          for (int r = 0; r < ROUNDS; r++) {
            for (int s = 0; s < SIGNATURES; s++) {
              signed.add(caller.sign(SHARED, shared));
            }
            byte[] ownKey = caller.generate(own, algorithm);
            signed.add(caller.sign(own, ownKey));
            generated.await(60, SECONDS);
            signed.add(caller.sign(SHARED, shared));
            signed.add(caller.sign(own, ownKey));
            reinserted.await(60, SECONDS);
          }
        } catch (Exception e) {
          generated.reset();
          reinserted.reset();
          throw e;
        }
        return null;
      });
    }
    ExecutorService threads = Executors.newFixedThreadPool(THREADS);
    try {
      for (Future<Void> done : threads.invokeAll(work)) {
        done.get();
      }
    } finally {
      threads.shutdown();
    }

    assertEquals(List.of(), Caller.errors);
    assertEquals(List.of(), Caller.strayRequests);
    // One a round: all sessions share the token's login.
    assertEquals(ROUNDS, Caller.requests, "PIN requests");
    assertEquals(THREADS * ROUNDS * (SIGNATURES + 3), signed.size());
    for (Signed one : signed) {
      assertTrue(BouncyCastle.verifies(one.publicKeyInfo(), MESSAGE, one.signature()));
    }
  }
}
